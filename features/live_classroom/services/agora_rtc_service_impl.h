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

// Tells the joins and leaves waiting for their turn that one finished. Held by the service and by each waiter,
// so a waiter still hears it after the service has gone (signal waits resume through the event loop).
class RtcRoomTurns : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void passed();
};

// RtcService over the host's media-room plug-in: a LiveKit room client reached through the media_room
// channel, whose room changes and video frames arrive as events on its event channel.
//
// Joins and leaves reach the plug-in one at a time, in the order they were asked (the plug-in takes one
// connection attempt at a time). A leave asked while a join is still connecting takes effect as soon as that
// connection completes: the room is disconnected then, once, and the join fails. So a class left during its
// media join never keeps playing, and the next class's join waits for the leave.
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
    // Waits until every join and leave asked before this one has finished. Fails (kind `failed`) when the
    // service goes meanwhile.
    QCoro::Task<> _awaitTurn(quint64 ticket);
    void _passTurn();

    engine::MethodChannel _channel;
    engine::EventChannel _events;
    Timing _timing;
    engine::EventChannel::Subscription _subscription;
    std::optional<QString> _appId;
    std::optional<int> _onlyVideoFrom;
    bool _joined = false;
    // A connection attempt is under way; a leave has been asked since it began.
    bool _connecting = false;
    bool _leaveAsked = false;
    // Turns of joins and leaves: the next ticket to hand out and the one whose turn it is.
    quint64 _nextTicket = 0;
    quint64 _servedTicket = 0;
    std::shared_ptr<RtcRoomTurns> _turns = std::make_shared<RtcRoomTurns>();
    QStringList _identities;                                      // remote participants, in the room's order
    QHash<int, std::weak_ptr<RtcVideoView>> _views;               // by watch id
    QHash<QString, std::weak_ptr<RtcVideoView>> _viewsByIdentity; // "" for the own camera
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
