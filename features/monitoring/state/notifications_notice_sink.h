#pragma once

#include "features/monitoring/state/monitoring_provider.h"
#include "features/notifications/state/notifications_provider.h"

#include <QObject>
#include <QPointer>

// Hands local notices to the user's notification list, where the bell counts them at once. Lives as a child of
// the MonitoringProvider it serves; a notice made after the list is gone is dropped.
class NotificationsNoticeSink : public QObject, public LocalNoticeSink {
    Q_OBJECT

public:
    explicit NotificationsNoticeSink(NotificationsProvider& notifications, QObject* parent = nullptr)
        : QObject(parent)
        , _notifications(&notifications) {}

    void push(const LocalNotice& notice) override {
        if (!_notifications)
            return;
        auto record = AppNotification::local(notice.id, notice.title, notice.body, notice.isAlert);
        if (notice.createdAt.isValid())
            record->createdAt = notice.createdAt;
        record->isRead = notice.isRead;
        _notifications->push(std::move(record));
    }

private:
    QPointer<NotificationsProvider> _notifications;
};
