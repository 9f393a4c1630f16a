/*
 * Runs a media room over two engine channels: commands go out through the method channel, and
 * frames, participant lists and disconnects come back through the event channel to _onEvent().
 * Joins and leaves take numbered tickets and run one at a time in call order, while _joined,
 * _connecting and _leaveAsked decide which events and commands count meanwhile. Call initialize()
 * before joinChannel(), which needs its value. Coroutines can outlive the service, so they hold a
 * weak copy of _alive and test it after waiting before they touch members.
 */
#include "features/live_classroom/services/agora_rtc_service_impl.h"

#include "engine/platform_exception.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcRtc, "quorvane.media")

namespace {

const QString kConnect = QStringLiteral("connect");
const QString kDisconnect = QStringLiteral("disconnect");
const QString kSetCamera = QStringLiteral("setCamera");
const QString kSetMicrophone = QStringLiteral("setMicrophone");
const QString kWatch = QStringLiteral("watch");
const QString kResizeWatch = QStringLiteral("resizeWatch");
const QString kUnwatch = QStringLiteral("unwatch");
const QString kUrl = QStringLiteral("url");
const QString kToken = QStringLiteral("token");
const QString kTimeoutMs = QStringLiteral("timeoutMs");
const QString kOn = QStringLiteral("on");
const QString kIdentity = QStringLiteral("identity");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kWatchId = QStringLiteral("watchId");
const QString kEvent = QStringLiteral("event");
const QString kImage = QStringLiteral("image");
const QString kIdentities = QStringLiteral("identities");
const QString kNotInitialized = QStringLiteral("joinChannel called before initialize");
const QString kServiceGone = QStringLiteral("the media room service went away");
const QString kLeftWhileConnecting = QStringLiteral("the room was left before it connected");

RtcException::Kind kindOf(const QString& code) {
    if (code == QLatin1String("unavailable") || code == QLatin1String("missing-plugin"))
        return RtcException::Kind::unavailable;
    if (code == QLatin1String("refused"))
        return RtcException::Kind::refused;
    if (code == QLatin1String("unreachable"))
        return RtcException::Kind::unreachable;
    if (code == QLatin1String("timeout"))
        return RtcException::Kind::timeout;
    // Codes not listed above count as a general failure, so a new code from the channel still
    // yields a valid kind.
    return RtcException::Kind::failed;
}

QVariantMap sizeArguments(QSize size) {
    // A view that has no size yet, or has a zero side, asks for the default size instead of an
    // empty picture.
    if (!size.isValid() || size.isEmpty())
        size = AgoraRtcServiceImpl::kDefaultViewSize;
    QVariantMap arguments;
    arguments.insert(kWidth, size.width());
    arguments.insert(kHeight, size.height());
    return arguments;
}

} // namespace

AgoraRtcServiceImpl::AgoraRtcServiceImpl(engine::MethodChannel channel, engine::EventChannel events, Timing timing,
                                         QObject* parent)
    : RtcService(parent)
    , _channel(std::move(channel))
    , _events(std::move(events))
    , _timing(timing) {}

AgoraRtcServiceImpl::~AgoraRtcServiceImpl() {
    // Must come before the signal: whoever it wakes tests _alive, and would go back to waiting if
    // the service still seemed to be there.
    _alive.reset();
    // Joins and leaves still waiting for their turn wake, find the service gone and fail.
    Q_EMIT _turns->passed();
    // Watches still open would keep the room client scaling frames for nobody.
    for (auto it = _views.cbegin(); it != _views.cend(); ++it) {
        QVariantMap arguments;
        arguments.insert(kWatchId, it.key());
        (void)_channel.invoke(kUnwatch, arguments);
    }
}

std::optional<int> AgoraRtcServiceImpl::uidOf(const QString& identity) {
    bool ok = false;
    const int uid = identity.toInt(&ok, 10);
    // toInt() tolerates surrounding spaces and a leading plus, so those are refused here: "42"
    // gives 42, while "+42", " 42" and "guest" give nothing. Participants without a number are
    // therefore missing from presentUids().
    if (!ok || identity.isEmpty() || identity.front().isSpace() || identity.back().isSpace() ||
        identity.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return uid;
}

QList<int> AgoraRtcServiceImpl::presentUids() const {
    QList<int> uids;
    for (const QString& identity : _identities)
        if (const auto uid = uidOf(identity))
            uids << *uid;
    return uids;
}

QCoro::Task<> AgoraRtcServiceImpl::initialize(QString appId) {
    _appId = appId;
    // A repeated call replaces the value used by the next join but keeps the one subscription; a
    // second would deliver every event twice.
    if (!_subscription.active()) {
        std::weak_ptr<bool> alive = _alive;
        _subscription = _events.listen([this, alive](const QVariant& event) {
            if (!alive.expired())
                _onEvent(event);
        });
    }
    co_return;
}

QCoro::Task<> AgoraRtcServiceImpl::setOnlyVideoFrom(std::optional<int> uid) {
    // Consulted when remoteView() is asked for a view; views already handed out keep running.
    _onlyVideoFrom = uid;
    co_return;
}

// Arguments are taken by value because the coroutine outlives the caller's expression. After the
// wait it uses only its own frame, so it can finish even when the service is gone.
QCoro::Task<> AgoraRtcServiceImpl::_call(QString method, QVariantMap arguments) {
    try {
        co_await _channel.invoke(method, arguments);
    } catch (const engine::PlatformException& e) {
        qCWarning(lcRtc) << method << "failed:" << e.code() << e.message();
        throw RtcException(kindOf(e.code()), e.message());
    }
}

QCoro::Task<> AgoraRtcServiceImpl::_awaitTurn(quint64 ticket) {
    std::weak_ptr<bool> alive = _alive;
    // A copy of its own keeps the signal's sender alive while this waits, even if the service is
    // destroyed.
    const std::shared_ptr<RtcRoomTurns> turns = _turns;
    // passed() wakes every waiter, so each checks whether its own number is up and otherwise waits
    // again. If a join holds ticket 4 and a leave 5, the leave sleeps until the join raises
    // _servedTicket to 5.
    while (!alive.expired() && _servedTicket != ticket)
        co_await qCoro(turns.get(), &RtcRoomTurns::passed);
    if (alive.expired())
        throw RtcException(RtcException::Kind::failed, kServiceGone);
}

// Whoever got a turn must call this exactly once, also after a failure; otherwise every later join
// and leave waits for good.
void AgoraRtcServiceImpl::_passTurn() {
    ++_servedTicket;
    Q_EMIT _turns->passed();
}

QCoro::Task<> AgoraRtcServiceImpl::joinChannel(QString token) {
    // Checked before a ticket is drawn: a throw after that point would leave a turn that nobody
    // passes.
    if (!_appId)
        throw RtcException(RtcException::Kind::notInitialized, kNotInitialized);
    QVariantMap arguments;
    arguments.insert(kUrl, *_appId);
    arguments.insert(kToken, token);
    arguments.insert(kTimeoutMs, static_cast<qint64>(_timing.joinTimeout.count()));
    std::weak_ptr<bool> alive = _alive;
    // Drawn before the first wait, so turns follow the order of the calls.
    const quint64 ticket = _nextTicket++;
    co_await _awaitTurn(ticket);
    _connecting = true;
    // Forgets a leave that belonged to an earlier connection, which would otherwise cancel this
    // one.
    _leaveAsked = false;
    std::exception_ptr failure;
    try {
        co_await _call(kConnect, arguments);
    } catch (...) {
        // Held back rather than thrown at once, because the flag must be reset and the turn passed
        // first.
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    _connecting = false;
    // Copied before the turn passes, since the next join clears _leaveAsked when it starts.
    const bool left = _leaveAsked;
    // A leave asked while connecting queued itself after this join: it disconnects the room once we pass.
    _passTurn();
    if (failure)
        std::rethrow_exception(failure);
    if (left) {
        qCInfo(lcRtc) << "the room was left while it connected; disconnecting";
        throw RtcException(RtcException::Kind::failed, kLeftWhileConnecting);
    }
    _joined = true;
    _changed();
}

QCoro::Task<> AgoraRtcServiceImpl::setLocalAudioEnabled(bool on) {
    // Outside a joined room the wish is dropped, not remembered, so it has to be repeated after
    // the join. The camera setter below does the same.
    if (!_joined)
        co_return;
    QVariantMap arguments;
    arguments.insert(kOn, on);
    co_await _call(kSetMicrophone, arguments);
}

QCoro::Task<> AgoraRtcServiceImpl::setLocalVideoEnabled(bool on) {
    if (!_joined)
        co_return;
    QVariantMap arguments;
    arguments.insert(kOn, on);
    co_await _call(kSetCamera, arguments);
}

QCoro::Task<> AgoraRtcServiceImpl::setBroadcaster(bool mayPublish, bool audio, bool video) {
    std::weak_ptr<bool> alive = _alive;
    // Without the right to publish, both devices are switched off whatever `audio` and `video`
    // say. If the microphone call throws, the camera is not touched.
    co_await setLocalAudioEnabled(mayPublish && audio);
    if (alive.expired())
        co_return;
    co_await setLocalVideoEnabled(mayPublish && video);
}

QCoro::Task<> AgoraRtcServiceImpl::renewToken(QString token) {
    // A connected LiveKit room needs no new token; the next join fetches its own.
    Q_UNUSED(token);
    co_return;
}

QCoro::Task<> AgoraRtcServiceImpl::leaveChannel() {
    std::weak_ptr<bool> alive = _alive;
    // Takes effect before the turn comes, so microphone and camera calls made while the leave
    // waits do nothing.
    _joined = false;
    if (_connecting)
        _leaveAsked = true;
    // What the room had is gone, whether or not a connection is still completing; listeners hear it once the
    // room is left.
    _identities.clear();
    const quint64 ticket = _nextTicket++;
    co_await _awaitTurn(ticket);
    std::exception_ptr failure;
    try {
        co_await _call(kDisconnect, {});
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // Cleared again because a join queued ahead of this leave may have filled the list while it
    // waited.
    _identities.clear();
    _passTurn();
    _changed();
    // Thrown last: even when the disconnect fails, the turn has passed and listeners have heard
    // that nobody is present.
    if (failure)
        std::rethrow_exception(failure);
}

std::shared_ptr<RtcVideoView> AgoraRtcServiceImpl::remoteView(int uid) {
    // The caller gets null both for a participant filtered out and for one not in the room, so it
    // must test the result.
    if (_onlyVideoFrom && *_onlyVideoFrom != uid)
        return nullptr;
    if (!presentUids().contains(uid))
        return nullptr;
    return _makeView(uid);
}

std::shared_ptr<RtcVideoView> AgoraRtcServiceImpl::localView() {
    return _makeView(std::nullopt);
}

std::shared_ptr<RtcVideoView> AgoraRtcServiceImpl::_makeView(std::optional<int> uid) {
    const QString identity = uid ? QString::number(*uid) : QString();
    // An empty identity stands for the local camera. The map holds weak pointers: callers asking
    // for the same identity share one view while somebody holds it, and expired entries are swept
    // only when a new view is made.
    if (auto held = _viewsByIdentity.value(identity).lock())
        return held;
    _viewsByIdentity.removeIf(
        [](QHash<QString, std::weak_ptr<RtcVideoView>>::iterator entry) { return entry.value().expired(); });
    auto view = std::make_shared<RtcVideoView>(uid);
    // Stored before the watch is answered, so a second request in the meantime finds this view
    // instead of opening another watch. The view is returned at once and gets its frames later.
    _viewsByIdentity.insert(identity, view);
    (void)_watch(view, identity, view->targetSize());
    return view;
}

// Holds the view weakly while waiting, so a pending request does not keep alive a view that nobody
// shows.
QCoro::Task<> AgoraRtcServiceImpl::_watch(std::weak_ptr<RtcVideoView> view, QString identity, QSize size) {
    std::weak_ptr<bool> alive = _alive;
    QVariantMap arguments = sizeArguments(size);
    arguments.insert(kIdentity, identity);
    QVariant answer;
    try {
        answer = co_await _channel.invoke(kWatch, arguments);
    } catch (const engine::PlatformException& e) {
        qCWarning(lcRtc) << "a video view cannot follow the room:" << e.code() << e.message();
        co_return;
    }
    const int watchId = answer.toMap().value(kWatchId).toInt();
    const auto held = view.lock();
    if (alive.expired() || !held) {
        QVariantMap unwatch;
        unwatch.insert(kWatchId, watchId);
        (void)_channel.invoke(kUnwatch, unwatch);
        co_return;
    }
    _views.insert(watchId, held);
    engine::MethodChannel channel = _channel;
    QObject::connect(held.get(), &QObject::destroyed, this, [this, channel, watchId] {
        _views.remove(watchId);
        QVariantMap unwatch;
        unwatch.insert(kWatchId, watchId);
        (void)channel.invoke(kUnwatch, unwatch);
    });
    // Captures the id and looks the view up again; a shared pointer held in the view's own
    // connection would keep it from ever being destroyed.
    QObject::connect(held.get(), &RtcVideoView::targetSizeChanged, this, [this, watchId] {
        const auto view = _views.value(watchId).lock();
        if (!view)
            return;
        QVariantMap resize = sizeArguments(view->targetSize());
        resize.insert(kWatchId, watchId);
        (void)_channel.invoke(kResizeWatch, resize);
    });
    // A resize during the wait went unheard, as nothing was connected yet. If the watch was asked
    // for at 320x180 and the view has since become 640x360, emitting by hand sends the new size
    // through the handler above.
    if (held->targetSize() != size && held->targetSize().isValid())
        Q_EMIT held->targetSizeChanged();
}

void AgoraRtcServiceImpl::_onEvent(const QVariant& event) {
    const QVariantMap map = event.toMap();
    const QString kind = map.value(kEvent).toString();
    if (kind == QLatin1String("frame")) {
        // An unknown or already closed watch yields a null view, so a late frame is dropped.
        const auto view = _views.value(map.value(kWatchId).toInt()).lock();
        if (view)
            view->setFrame(map.value(kImage).value<QImage>());
        return;
    }
    if (kind == QLatin1String("participants")) {
        // A room we are leaving (or not in) has no participants for us.
        if (_leaveAsked || (!_joined && !_connecting))
            return;
        _identities = map.value(kIdentities).toStringList();
        _changed();
        return;
    }
    if (kind == QLatin1String("disconnected")) {
        qCWarning(lcRtc) << "the media room dropped the connection";
        // Listeners then receive an empty list, and device calls do nothing until the next
        // successful join.
        _joined = false;
        _identities.clear();
        _changed();
    }
}

void AgoraRtcServiceImpl::_changed() {
    // Sends the full list of numeric ids each time, not the difference, so listeners must compare
    // for themselves.
    Q_EMIT remoteUids(presentUids());
}
