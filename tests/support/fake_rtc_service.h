#pragma once

#include "features/live_classroom/services/rtc_service.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>

// An RtcService for tests of the classroom: it records every call, answers on cue (a failure or a delay
// for the next call of an operation, or a join held until released), and lets the test say who is present
// and what their cameras show.
//
// Calls are logged as "initialize:<appId>", "setOnlyVideoFrom:<uid|none>", "joinChannel:<token>",
// "setLocalAudioEnabled:<true|false>", "setLocalVideoEnabled:…", "setBroadcaster:<may>,<audio>,<video>",
// "renewToken:<token>", "leaveChannel".
class FakeRtcService : public RtcService {
    Q_OBJECT

public:
    explicit FakeRtcService(QObject* parent = nullptr);
    ~FakeRtcService() override;

    QCoro::Task<> initialize(QString appId) override;
    QCoro::Task<> setOnlyVideoFrom(std::optional<int> uid) override;
    QCoro::Task<> joinChannel(QString token) override;
    QCoro::Task<> setLocalAudioEnabled(bool on) override;
    QCoro::Task<> setLocalVideoEnabled(bool on) override;
    QCoro::Task<> setBroadcaster(bool mayPublish, bool audio = false, bool video = false) override;
    QCoro::Task<> renewToken(QString token) override;
    QCoro::Task<> leaveChannel() override;
    std::shared_ptr<RtcVideoView> remoteView(int uid) override;
    std::shared_ptr<RtcVideoView> localView() override;

    // --- what happened
    QStringList calls;
    // Only the calls of one operation ("joinChannel"), with their arguments.
    QStringList callsOf(const QString& operation) const;
    std::optional<QString> appId;
    std::optional<int> onlyVideoFrom;
    bool joined = false;
    bool audioOn = false;
    bool videoOn = false;
    QString lastToken;

    // --- cues
    // The next call of `operation` fails with `error` (default: an RtcException of kind `failed`).
    void failNext(const QString& operation, std::exception_ptr error = {});
    // Every call of `operation` completes only after `delay`.
    void setDelay(const QString& operation, std::chrono::milliseconds delay);
    // joinChannel waits until releaseJoin() (or fails then, when told). A leave while it waits disconnects the
    // room once released (a second "leaveChannel" call) and the join fails, as the room client does.
    void holdJoin(bool hold = true) { _holdJoin = hold; }
    void releaseJoin();

    // --- the room
    // The remote participants present, in order; emits remoteUids unless `emitNow` is false.
    void setPresent(QList<int> uids, bool emitNow = true);
    // Emits remoteUids with an arbitrary list (as the room would after a change).
    void pushRemoteUids(QList<int> uids) { Q_EMIT remoteUids(std::move(uids)); }
    QList<int> present() const { return _present; }
    // What a participant's camera shows (null: muted or no track); every view of that participant follows.
    void setRemoteFrame(int uid, const QImage& frame);
    // What the own camera shows while the camera is on.
    void setLocalFrame(const QImage& frame);
    // Views handed out and still held by someone.
    int liveViewCount() const;

Q_SIGNALS:
    void joinReleased();

private:
    QCoro::Task<> _step(QString operation, QString call);
    void _refreshViews();

    QHash<QString, std::exception_ptr> _failures;
    QHash<QString, std::chrono::milliseconds> _delays;
    bool _holdJoin = false;
    bool _joinReleased = false;
    bool _joinHeld = false;
    bool _leftWhileHeld = false;
    QList<int> _present;
    std::map<int, QImage> _remoteFrames;
    QImage _localFrame;
    QList<std::weak_ptr<RtcVideoView>> _views;
};
