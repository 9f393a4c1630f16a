#pragma once

#include "core/utils/money.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One scheduled or running live lesson of a program. Read strictly: a missing id, subject or start, a start
// that is not a date, or a member of the wrong type throws ApiFormatError, which fails the whole list it came
// in. Only the status "LIVE" (exactly) means running.
struct ClassSessionModel {
    QString id;
    QString subject;
    QString teacherName; // "مدرس" (translated) when the server names nobody
    QDateTime startTime; // local time
    bool isLive = false;
    int quadrantBlock = 1;
    std::optional<QString> agoraChannel; // the media room of the session
    std::optional<QString> programId;
    std::optional<QString> programTitle;
    std::optional<QString> teacherId;

    static ClassSessionModel fromJson(const QJsonObject& json);
    // The name shown for a session whose teacher the server did not name.
    static QString defaultTeacherName();

    bool operator==(const ClassSessionModel&) const = default;
};

// A program the signed-in teacher teaches.
struct TeacherProgram {
    QString id;
    QString title;
    QString gradeLevel;
    QStringList subjects;
    int maxStudents = 0;
    int enrolledCount = 0;

    static TeacherProgram fromJson(const QJsonObject& json);

    bool operator==(const TeacherProgram&) const = default;
};

// The signed-in teacher's own summary (/teachers/me). Numbers are read leniently: a number sent as text counts,
// a text that is not a number reads as 0. The two amounts are money: a negative, non-finite or absurd amount, or
// one that is neither a number nor a text, fails the record.
struct TeacherSelf {
    QString name;
    int activeStudents = 0;
    int completedSessions = 0;
    Money displayedEarnings;
    Money withdrawableBalance;
    QStringList subjects;
    std::optional<QString> referralCode;
    bool isSupervisor = false;
    bool isApproved = false;
    QString bio;
    QString curriculum;

    static TeacherSelf fromJson(const QJsonObject& json);
    // The value held while no teacher data is: empty texts, zeros, no flags.
    static const TeacherSelf& empty();

    bool operator==(const TeacherSelf&) const = default;
};

// A weekly exam the student may start, or resume when `attemptId` names an unfinished attempt.
struct AvailableExam {
    QString examId;
    QString title;
    QString subject;
    QString teacherName;
    int questionCount = 0;
    std::optional<QString> attemptId;

    static AvailableExam fromJson(const QJsonObject& json);

    bool operator==(const AvailableExam&) const = default;
};

// Every element of a list answer read with `read`; an element that is not an object fails the whole list.
QList<ClassSessionModel> parseSessions(const QJsonArray& items);
QList<TeacherProgram> parseTeacherPrograms(const QJsonArray& items);
QList<AvailableExam> parseAvailableExams(const QJsonArray& items);
