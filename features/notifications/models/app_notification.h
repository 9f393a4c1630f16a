#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>

// One notice: from the server, or made on this machine (isLocal). Records are handed around by shared pointer
// and have no equality of their own: two records are the same only when they are the same object, and marking
// one read changes it wherever it is shown.
struct AppNotification {
    QString id;
    QString title;
    QString body;
    QDateTime createdAt; // local time
    bool isAlert = false;
    bool isRead = false;
    bool isLocal = false;

    // Throws ApiFormatError when "id" is not a text; other members fall back to their defaults (createdAt to now).
    static std::shared_ptr<AppNotification> fromJson(const QJsonObject& json);
    // A notice made on this machine, unread, created now.
    static std::shared_ptr<AppNotification> local(QString id, QString title, QString body, bool isAlert);
};

using AppNotificationPtr = std::shared_ptr<AppNotification>;
