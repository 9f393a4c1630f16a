/*
 * Stands in for the RTC room in classroom tests: each asynchronous operation is written to a log,
 * may wait or throw on cue, and only then changes the recorded state. They share one coroutine for
 * this, except joining, which repeats its steps around a hold that the test releases. The test
 * supplies who is present and what their cameras show, and changes to presence, frames or camera
 * state are pushed to the views callers still hold. A join succeeds only once initialize has set
 * the app id.
 */
#include "tests/support/fake_rtc_service.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <utility>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kNone = QStringLiteral("none");
// These names are both the log prefixes and the keys of the cues, so failNext and setDelay take
// effect only when given exactly this spelling.
const QString kInitialize = QStringLiteral("initialize");
const QString kOnlyVideoFrom = QStringLiteral("setOnlyVideoFrom");
const QString kJoin = QStringLiteral("joinChannel");
const QString kAudio = QStringLiteral("setLocalAudioEnabled");
const QString kVideo = QStringLiteral("setLocalVideoEnabled");
const QString kBroadcaster = QStringLiteral("setBroadcaster");
const QString kRenew = QStringLiteral("renewToken");
const QString kLeave = QStringLiteral("leaveChannel");

QString flag(bool on) {
    return on ? kTrue : kFalse;
}

} // namespace

FakeRtcService::FakeRtcService(QObject* parent)
    : RtcService(parent) {}

FakeRtcService::~FakeRtcService() = default;

QStringList FakeRtcService::callsOf(const QString& operation) const {
    QStringList out;
    // The colon keeps one operation from matching another that merely starts with the same
    // letters; the bare name matches calls logged without arguments, such as leaveChannel.
    for (const QString& call : calls)
        if (call == operation || call.startsWith(operation + QLatin1Char(':')))
            out << call;
    return out;
}

void FakeRtcService::failNext(const QString& operation, std::exception_ptr error) {
    if (!error)
        error = std::make_exception_ptr(
            RtcException(RtcException::Kind::failed, QStringLiteral("%1 failed on cue").arg(operation)));
    // One failure is kept per operation: a second cue before the call replaces the first.
    _failures.insert(operation, error);
}

void FakeRtcService::setDelay(const QString& operation, std::chrono::milliseconds delay) {
    _delays.insert(operation, delay);
}

QCoro::Task<> FakeRtcService::_step(QString operation, QString call) {
    // Logged before any wait or failure, so a call still under way or one that throws shows up
    // too.
    calls << call;
    const auto delay = _delays.value(operation, std::chrono::milliseconds(0));
    if (delay.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    // Looked up after the delay, so a failure cued while the call waits still hits it. The entry
    // is erased before the throw, which lets the next call succeed; delays stay in force.
    if (const auto it = _failures.find(operation); it != _failures.end()) {
        const std::exception_ptr error = it.value();
        _failures.erase(it);
        std::rethrow_exception(error);
    }
}

QCoro::Task<> FakeRtcService::initialize(QString appId) {
    co_await _step(kInitialize, kInitialize + QLatin1Char(':') + appId);
    // Reached only when the step did not throw, so a failed initialize leaves the app id unset and
    // a later join fails with notInitialized.
    this->appId = appId;
}

QCoro::Task<> FakeRtcService::setOnlyVideoFrom(std::optional<int> uid) {
    // Built before the co_await: g++ 12 destroys a conditional's temporary twice inside a coroutine expression.
    const QString shown = uid ? QString::number(*uid) : kNone;
    co_await _step(kOnlyVideoFrom, kOnlyVideoFrom + QLatin1Char(':') + shown);
    onlyVideoFrom = uid;
}

QCoro::Task<> FakeRtcService::joinChannel(QString token) {
    calls << kJoin + QLatin1Char(':') + token;
    // A release that came before the join lets it pass without waiting. The release is used up
    // below, so with the hold still on the next join waits again.
    if (_holdJoin && !_joinReleased) {
        _joinHeld = true;
        co_await qCoro(this, &FakeRtcService::joinReleased);
        _joinHeld = false;
    }
    _joinReleased = false;
    // Left while it connected: as the room client does, the room is disconnected once connected, and the join
    // fails.
    if (std::exchange(_leftWhileHeld, false)) {
        calls << kLeave;
        throw RtcException(RtcException::Kind::failed, QStringLiteral("left while connecting"));
    }
    const auto delay = _delays.value(kJoin, std::chrono::milliseconds(0));
    if (delay.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    if (const auto it = _failures.find(kJoin); it != _failures.end()) {
        const std::exception_ptr error = it.value();
        _failures.erase(it);
        std::rethrow_exception(error);
    }
    if (!appId)
        throw RtcException(RtcException::Kind::notInitialized, QStringLiteral("joinChannel before initialize"));
    joined = true;
    lastToken = token;
    Q_EMIT remoteUids(_present);
}

void FakeRtcService::releaseJoin() {
    // Set before the signal, so that a join resumed during the emission can clear it and not leave
    // it for the next join.
    _joinReleased = true;
    Q_EMIT joinReleased();
}

QCoro::Task<> FakeRtcService::setLocalAudioEnabled(bool on) {
    co_await _step(kAudio, kAudio + QLatin1Char(':') + flag(on));
    // Checked after the wait: a leave that finishes during the delay keeps the microphone off.
    if (joined)
        audioOn = on;
}

QCoro::Task<> FakeRtcService::setLocalVideoEnabled(bool on) {
    co_await _step(kVideo, kVideo + QLatin1Char(':') + flag(on));
    if (joined) {
        videoOn = on;
        _refreshViews();
    }
}

QCoro::Task<> FakeRtcService::setBroadcaster(bool mayPublish, bool audio, bool video) {
    co_await _step(kBroadcaster, kBroadcaster + QLatin1Char(':') + flag(mayPublish) + QLatin1Char(',') + flag(audio) +
                                     QLatin1Char(',') + flag(video));
    if (joined) {
        // Without the right to publish both stay off: false,true,true is logged as such but turns
        // nothing on.
        audioOn = mayPublish && audio;
        videoOn = mayPublish && video;
        _refreshViews();
    }
}

QCoro::Task<> FakeRtcService::renewToken(QString token) {
    co_await _step(kRenew, kRenew + QLatin1Char(':') + token);
    lastToken = token;
}

QCoro::Task<> FakeRtcService::leaveChannel() {
    // Noted before the step, so the held join fails even if this leave is itself delayed or
    // throws.
    if (_joinHeld)
        _leftWhileHeld = true;
    co_await _step(kLeave, kLeave);
    joined = false;
    audioOn = false;
    videoOn = false;
    _refreshViews();
    // Listeners see an empty room, but the presence list is kept and the next join reports it
    // again.
    Q_EMIT remoteUids(QList<int>());
}

std::shared_ptr<RtcVideoView> FakeRtcService::remoteView(int uid) {
    if (onlyVideoFrom && *onlyVideoFrom != uid)
        return nullptr;
    if (!_present.contains(uid))
        return nullptr;
    auto view = std::make_shared<RtcVideoView>(uid);
    // Held weakly, so the caller alone decides how long the view lives.
    _views.append(view);
    _refreshViews();
    return view;
}

std::shared_ptr<RtcVideoView> FakeRtcService::localView() {
    auto view = std::make_shared<RtcVideoView>(std::nullopt);
    _views.append(view);
    _refreshViews();
    return view;
}

void FakeRtcService::setPresent(QList<int> uids, bool emitNow) {
    _present = std::move(uids);
    _refreshViews();
    if (emitNow)
        Q_EMIT remoteUids(_present);
}

void FakeRtcService::setRemoteFrame(int uid, const QImage& frame) {
    _remoteFrames[uid] = frame;
    _refreshViews();
}

void FakeRtcService::setLocalFrame(const QImage& frame) {
    _localFrame = frame;
    _refreshViews();
}

int FakeRtcService::liveViewCount() const {
    int live = 0;
    for (const auto& weak : _views)
        if (!weak.expired())
            ++live;
    return live;
}

void FakeRtcService::_refreshViews() {
    // Dropping expired entries first is what lets the loop use lock() without a null check.
    _views.removeIf([](const std::weak_ptr<RtcVideoView>& weak) { return weak.expired(); });
    for (const auto& weak : _views) {
        const auto view = weak.lock();
        if (view->isLocal()) {
            view->setFrame(joined && videoOn ? _localFrame : QImage());
            continue;
        }
        const int uid = *view->uid();
        const auto it = _remoteFrames.find(uid);
        // A frame set for someone absent is kept and appears once they are present; until then the
        // view gets a null image.
        view->setFrame(_present.contains(uid) && it != _remoteFrames.end() ? it->second : QImage());
    }
}
