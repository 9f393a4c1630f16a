#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// The arguments of the weekly exam's pages, each travelling as the extra object of its navigation. fromExtra
// takes absent keys (and an absent extra) as their defaults and throws RouteArgumentError for a value of another
// type, which shows the error page instead of the page.

// "/weekly-exam": the exam to sit and, when one is under way, the attempt to go on with.
struct WeeklyExamArgs {
    static constexpr const char* kPath = "/weekly-exam";

    QString examId;
    QString subject;
    std::optional<QString> attemptId; // none: a new attempt is started

    QString uri() const { return QString::fromLatin1(kPath); }
    QVariantMap toExtra() const;
    static WeeklyExamArgs fromExtra(const QVariantMap& extra);
    bool operator==(const WeeklyExamArgs&) const = default;
};

// "/exam-result": the score of a finished attempt.
struct ExamResultArgs {
    static constexpr const char* kPath = "/exam-result";

    QString subject;
    int score = 0;
    int total = 0;
    std::optional<bool> passed; // none: worked out from the percentage

    QString uri() const { return QString::fromLatin1(kPath); }
    QVariantMap toExtra() const;
    static ExamResultArgs fromExtra(const QVariantMap& extra);
    bool operator==(const ExamResultArgs&) const = default;
};

// "/exam-cancelled": the attempt was cancelled because the student left the application.
struct ExamCancelledArgs {
    static constexpr const char* kPath = "/exam-cancelled";

    QString subject;

    QString uri() const { return QString::fromLatin1(kPath); }
    QVariantMap toExtra() const;
    static ExamCancelledArgs fromExtra(const QVariantMap& extra);
    bool operator==(const ExamCancelledArgs&) const = default;
};
