/*
 * Holds the signed-in user's notices, polls the server for them and announces changes. A change of
 * user clears both lists, starts a new generation and, for a real user, fetches at once and then
 * on a timer. Coroutines note the generation before they wait and compare it afterwards, so an
 * answer meant for an earlier user is dropped. Server notices are replaced by each successful
 * fetch, while local ones stay until the user changes. Marking as read shows at once and is taken
 * back if the server call fails.
 */
#include "features/notifications/state/notifications_provider.h"

#include "features/auth/state/auth_provider.h"
#include "features/notifications/services/notifications_service.h"

#include <QPointer>
#include <algorithm>

NotificationsProvider::NotificationsProvider(ApiClient& api, QObject* parent)
    : NotificationsProvider(std::make_unique<HttpNotificationsServiceImpl>(api), Timing{}, parent) {}

NotificationsProvider::NotificationsProvider(std::unique_ptr<NotificationsService> service, Timing timing,
                                             QObject* parent)
    : QObject(parent)
    , _service(std::move(service))
    , _timing(timing) {}

NotificationsProvider::~NotificationsProvider() {
    dispose();
}

void NotificationsProvider::followAuth(AuthProvider& auth) {
    // Every status other than authenticated counts as nobody being signed in.
    const auto sync = [this, &auth] {
        syncAuth(auth.status() == AuthStatus::authenticated ? auth.userId() : std::nullopt);
    };
    // Following a second time replaces the earlier connection, so one change is not handled twice.
    QObject::disconnect(_authConnection);
    _authConnection = connect(&auth, &AuthProvider::changed, this, sync);
    sync();
}

void NotificationsProvider::syncAuth(std::optional<QString> userId) {
    if (_disposed)
        return;
    // The auth signal may come without a change of user. Going on would then empty the lists and
    // restart the polling for nothing.
    if (userId == _userId)
        return;
    _userId = std::move(userId);
    ++_generation;
    _enabled = _userId && !_userId->isEmpty();
    // Lets the new user's fetch start even while the previous user's is still waiting for its
    // answer.
    _loading = false;
    _server.clear();
    _local.clear();
    _poll.reset();
    // Listeners hear of it right after the current step, not from inside the auth notification.
    QTimer::singleShot(0, this, [this] {
        if (!_disposed)
            Q_EMIT changed();
    });
    if (_enabled) {
        (void)refresh();
        _poll = std::make_unique<QTimer>();
        _poll->setInterval(_timing.pollPeriod);
        connect(_poll.get(), &QTimer::timeout, this, [this] { (void)refresh(); });
        _poll->start();
    }
}

QCoro::Task<> NotificationsProvider::refresh() {
    if (_disposed || !_enabled || _loading)
        co_return;
    // The provider may be destroyed while the call is waiting, so this is checked before any
    // member is touched again.
    QPointer<NotificationsProvider> self(this);
    const quint64 generation = _generation;
    NotificationsService& service = *_service;
    _loading = true;
    ++_inFlight;
    QJsonArray items;
    bool fetched = false;
    try {
        items = co_await service.fetch();
        fetched = true;
    } catch (...) {
        // Swallowed: the next tick or opening of the sheet tries again.
    }
    if (!self)
        co_return;
    // Counted down even for an outdated answer, since the counter covers the calls of all
    // generations.
    --_inFlight;
    const bool current = !_disposed && _enabled && _generation == generation;
    if (current && fetched) {
        _server.clear();
        bool complete = true;
        for (const QJsonValue& item : items) {
            if (!item.isObject())
                continue;
            try {
                _server << AppNotification::fromJson(item.toObject());
            } catch (...) {
                // A record without a text id ends the reading here, unannounced; the next fetch replaces it.
                complete = false;
                break;
            }
        }
        if (complete)
            Q_EMIT changed();
    }
    // An outdated fetch must leave the flag alone. If user A's answer arrives after B has signed
    // in, the flag already belongs to B's fetch, and clearing it would allow a second one beside
    // it.
    if (_generation == generation)
        _loading = false;
}

QList<AppNotificationPtr> NotificationsProvider::notifications() const {
    // The sort is stable and local notices come first, so they stay ahead of server notices with
    // the same time.
    QList<AppNotificationPtr> all = _local + _server;
    std::stable_sort(all.begin(), all.end(), [](const AppNotificationPtr& a, const AppNotificationPtr& b) {
        return a->createdAt > b->createdAt;
    });
    return all;
}

int NotificationsProvider::unreadCount() const {
    const auto unread = [](const AppNotificationPtr& notice) { return !notice->isRead; };
    return int(std::count_if(_server.cbegin(), _server.cend(), unread) +
               std::count_if(_local.cbegin(), _local.cend(), unread));
}

// Compares by address: a record replaced by a later fetch is no longer held, even if its id is
// still listed.
bool NotificationsProvider::_holds(const AppNotificationPtr& notice) const {
    return _server.contains(notice) || _local.contains(notice);
}

QCoro::Task<> NotificationsProvider::markRead(AppNotificationPtr notice) {
    if (_disposed || !_enabled || !notice || notice->isRead || !_holds(notice))
        co_return;
    QPointer<NotificationsProvider> self(this);
    const quint64 generation = _generation;
    // Set before the call, so the views react at once and a second request for the same notice
    // returns early.
    notice->isRead = true;
    Q_EMIT changed();
    if (notice->isLocal)
        co_return;
    NotificationsService& service = *_service;
    ++_inFlight;
    bool failed = false;
    try {
        co_await service.markRead(notice->id);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    --_inFlight;
    if (failed && !_disposed && _generation == generation) {
        notice->isRead = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> NotificationsProvider::markAllRead() {
    // Collected beforehand, because a fetch may replace the server list while a call is waiting.
    // The copy keeps the records alive, and markRead() skips those no longer held.
    QList<AppNotificationPtr> unread;
    for (const AppNotificationPtr& notice : _server)
        if (!notice->isRead)
            unread << notice;
    for (const AppNotificationPtr& notice : _local)
        if (!notice->isRead)
            unread << notice;
    QPointer<NotificationsProvider> self(this);
    for (const AppNotificationPtr& notice : unread) {
        if (!self)
            co_return;
        co_await self->markRead(notice);
    }
}

void NotificationsProvider::push(AppNotificationPtr notice) {
    if (_disposed || !_enabled || !notice)
        return;
    _local.prepend(std::move(notice));
    Q_EMIT changed();
}

// May be called early and again from the destructor; the second call does nothing. The new
// generation makes waiting calls discard their results.
void NotificationsProvider::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    _poll.reset();
    QObject::disconnect(_authConnection);
}
