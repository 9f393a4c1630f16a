#pragma once

#include "features/notifications/models/app_notification.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class AuthProvider;
class NotificationsService;

// The signed-in user's notices: the server's list (polled while someone is signed in) merged with notices made
// on this machine (proctoring alerts), newest first, with the unread count the bell shows. A change of user
// empties both lists and fetches the new user's at once; results of the former user's requests are dropped
// (generation counter). Emits changed() after each change.
class NotificationsProvider : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds pollPeriod{60000};
    };

    explicit NotificationsProvider(ApiClient& api, QObject* parent = nullptr);
    NotificationsProvider(std::unique_ptr<NotificationsService> service, Timing timing, QObject* parent = nullptr);
    ~NotificationsProvider() override;

    // Follows the signed-in user of `auth`: now, and every time it notifies (none unless authenticated).
    void followAuth(AuthProvider& auth);

    // Follows another user (none or empty: nobody); the same user again changes nothing.
    void syncAuth(std::optional<QString> userId);
    // Fetches the server list; a fetch asked for while one runs is dropped. Never fails.
    QCoro::Task<> refresh();
    // Local and server notices together, newest first. The records are the held ones.
    QList<AppNotificationPtr> notifications() const;
    int unreadCount() const;
    // Marks it read at once; a server notice is marked on the server too and turns back to unread when that
    // fails (unless the user changed meanwhile).
    QCoro::Task<> markRead(AppNotificationPtr notice);
    // Every unread notice, one request at a time.
    QCoro::Task<> markAllRead();
    // A notice made on this machine; dropped while nobody is signed in.
    void push(AppNotificationPtr notice);
    void dispose();

    bool isEnabled() const { return _enabled; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& userId() const { return _userId; }
    // Requests under way (fetch or mark-read), for tests and shutdown.
    int requestsInFlight() const { return _inFlight; }

Q_SIGNALS:
    void changed();

private:
    bool _holds(const AppNotificationPtr& notice) const;

    std::unique_ptr<NotificationsService> _service;
    Timing _timing;
    QList<AppNotificationPtr> _server;
    QList<AppNotificationPtr> _local; // newest first
    std::optional<QString> _userId;
    bool _enabled = false;
    bool _loading = false;
    quint64 _generation = 0;
    bool _disposed = false;
    std::unique_ptr<QTimer> _poll;
    int _inFlight = 0;
    QMetaObject::Connection _authConnection;
};
