#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "features/live_classroom/services/rtc_service.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <memory>

// Durations of AgoraRtcServiceImpl; tests shorten them.
struct AgoraRtcServiceTiming {
    static constexpr std::chrono::milliseconds kJoinTimeout{15000};
    // How long joinChannel waits for the media server before it fails.
    std::chrono::milliseconds joinTimeout = kJoinTimeout;
};

// RtcService over the host's media-room plug-in: a LiveKit room client reached through the media_room
// channel, whose room changes and video frames arrive as events on its event channel.
class AgoraRtcServiceImpl : public RtcService {
    Q_OBJECT

public:
    using Timing = AgoraRtcServiceTiming;
    // The size frames are scaled to for a view that has not told its own yet.
    static constexpr QSize kDefaultViewSize{640, 480};

    AgoraRtcServiceImpl(engine::MethodChannel channel, engine::EventChannel events, Timing timing = {},
                        QObject* parent = nullptr);
    ~AgoraRtcServiceImpl() override;

    QCoro::Task<> initialize(QString appId) override;
    QCoro::Task<> setOnlyVideoFrom(std::optional<int> uid) override;
    QCoro::Task<> joinChannel(QString token) override;
    QCoro::Task<> setLocalAudioEnabled(bool on) override;
    QCoro::Task<> setLocalVideoEnabled(bool on) override;
    QCoro::Task<> setBroadcaster(bool mayPublish, bool audio = false, bool video = false) override;
    QCoro::Task<> renewToken(QString token) override;
    QCoro::Task<> leaveChannel() override;
    // One view, and one watch in the room client, per participant however often it is asked for: while a
    // view of that participant is held, the same view is handed out again.
    std::shared_ptr<RtcVideoView> remoteView(int uid) override;
    std::shared_ptr<RtcVideoView> localView() override;

    // The media user ids present now, as last published.
    QList<int> presentUids() const;
    // Identity texts that are media user ids: decimal integers, nothing else.
    static std::optional<int> uidOf(const QString& identity);

private:
    void _onEvent(const QVariant& event);
    void _changed();
    std::shared_ptr<RtcVideoView> _makeView(std::optional<int> uid);
    QCoro::Task<> _watch(std::weak_ptr<RtcVideoView> view, QString identity, QSize size);
    QCoro::Task<> _call(QString method, QVariantMap arguments);

    engine::MethodChannel _channel;
    engine::EventChannel _events;
    Timing _timing;
    engine::EventChannel::Subscription _subscription;
    std::optional<QString> _appId;
    std::optional<int> _onlyVideoFrom;
    bool _joined = false;
    QStringList _identities;                                      // remote participants, in the room's order
    QHash<int, std::weak_ptr<RtcVideoView>> _views;               // by watch id
    QHash<QString, std::weak_ptr<RtcVideoView>> _viewsByIdentity; // "" for the own camera
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
