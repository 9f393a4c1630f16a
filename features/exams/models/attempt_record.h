#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// One question of an attempt, as the exam engine hands it out.
struct ExamQuestion {
    QJsonValue id; // sent back as "questionId"
    QString text;
    QStringList options;
    int position = 0; // zero-based
};

// The "data" of every attempt call. Read strictly: a record that cannot be shown as it is (a question without
// options, options that are not texts, a position outside the exam, seconds left below zero or beyond a day, an
// attempt id that is not a plain id) fails with ApiFormatError, so the page never shows half a question.
struct AttemptRecord {
    static constexpr int kMaxQuestions = 1000;
    static constexpr int kMaxOptions = 12;
    static constexpr int kMaxSecondsLeft = 24 * 60 * 60;
    static constexpr qsizetype kMaxTextLength = 10000;
    static constexpr qsizetype kMaxIdLength = 128;

    bool finished = false;
    std::optional<QString> attemptId; // always set while not finished
    int total = 0;
    int secondsLeft = 0;
    std::optional<ExamQuestion> question; // always set while not finished
    int score = 0;
    bool passed = false;
    std::optional<QString> status;

    static AttemptRecord read(const QJsonObject& data);

    // An id that may stand in a path segment and a keychain key as it is: letters, digits, "-" and "_".
    static bool isPlainId(const QString& id);
};
