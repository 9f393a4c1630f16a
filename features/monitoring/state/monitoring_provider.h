#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// A notice made on this machine for the user's notification list: always an unread alert.
struct LocalNotice {
    QString id;
    QString title;
    QString body;
    QDateTime createdAt; // local time
    bool isAlert = true;
    bool isRead = false;
    bool isLocal = true;

    bool operator==(const LocalNotice&) const = default;
};

// Where local notices go: the user's notification list, which shows them at the top and counts them as unread
// (and drops them while nobody is signed in).
class LocalNoticeSink {
public:
    virtual ~LocalNoticeSink() = default;
    virtual void push(const LocalNotice& notice) = 0;
};

// Turns each violation of a monitored lesson or exam into a local alert notice. Keeps no state of its own;
// pages only call it.
class MonitoringProvider : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit MonitoringProvider(LocalNoticeSink& notifications, Clock clock = {}, QObject* parent = nullptr);

    void beginMonitoring(const QString& subject);
    void endMonitoring();
    // "violation_{ms}": the student left the lesson of `subject`.
    void reportLessonViolation(const QString& subject);
    // "exam_violation_{ms}": the exam of `subject` was cancelled; an absent name is written as empty text.
    void reportExamViolation(const std::optional<QString>& studentName, const QString& subject);

Q_SIGNALS:
    void changed();

private:
    LocalNotice _notice(const QString& idPrefix, QString title, QString body) const;

    LocalNoticeSink& _notifications;
    Clock _clock;
};
