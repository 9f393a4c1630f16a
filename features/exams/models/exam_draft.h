#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// An exam as the teacher composes it, before it is sent: the checks the builder makes and the body it sends.
struct ExamDraft {
    static constexpr int kMaxQuestions = 60;
    static constexpr int kOptions = 4;
    static constexpr int kDefaultSeconds = 30;
    static constexpr int kDefaultPassPercent = 50;
    static constexpr std::array<int, 6> kSeconds{15, 30, 45, 60, 90, 120};

    struct Question {
        QString text;
        std::array<QString, kOptions> options;
        int correct = 0;
        int seconds = kDefaultSeconds;
    };

    QString subject;
    QString title;
    int passPercent = kDefaultPassPercent;
    QList<Question> questions;

    // The message of the first check that fails, in the builder's order; none when the draft may be sent.
    std::optional<QString> problem() const;
    // The body of POST /exam-engine/exams: texts trimmed, questions in order.
    QJsonObject body() const;
};
