#pragma once

#include "core/network/socketio/packet.h"
#include "core/network/stack/network_stack.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace socketio {

class EngineConnection;

// Evaluated at each connection attempt; its object is sent with the namespace CONNECT packet.
using AuthProvider = std::function<QCoro::Task<QJsonObject>()>;

struct ClientOptions {
    // The official JavaScript client's defaults.
    static constexpr std::chrono::milliseconds kReconnectionDelay{1000};
    static constexpr std::chrono::milliseconds kReconnectionDelayMax{5000};
    static constexpr double kRandomizationFactor = 0.5;
    static constexpr std::chrono::milliseconds kConnectTimeout{20000};
    // The largest message the server may send; one beyond it closes the link (reason "message too large") and
    // reconnection follows as after any lost link. A board snapshot is the largest legitimate message: 8 MiB
    // holds about 2,000 strokes of 50 points written at full precision, twice over. A message this size is parsed
    // on the UI thread, so the cap is also what one message may cost it.
    static constexpr qint64 kMaxIncomingMessageBytes = 8 * 1024 * 1024;

    bool reconnection = true;
    int reconnectionAttempts = -1; // negative: unlimited
    std::chrono::milliseconds reconnectionDelay = kReconnectionDelay;
    std::chrono::milliseconds reconnectionDelayMax = kReconnectionDelayMax;
    double randomizationFactor = kRandomizationFactor;
    // From opening the WebSocket to the namespace's CONNECT answer.
    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    QString path = QStringLiteral("/socket.io/");
    // What wss trusts. Peer verification is always on.
    net::TlsSettings tls;
    // Unset: CONNECT goes without an auth object.
    AuthProvider auth;
    qint64 maxIncomingMessageBytes = kMaxIncomingMessageBytes;
};

enum class AckStatus {
    Answered,
    TimedOut,
    // The link went down after the packet was sent, or the client was closed or destroyed.
    Disconnected,
};

struct AckResult {
    AckStatus status = AckStatus::Answered;
    QJsonArray args;
};

using AckCallback = std::function<void(AckResult result)>;
// Answers an event the server sent with an acknowledgement request; empty when none was requested.
using AckSender = std::function<void(QJsonArray args)>;
using EventHandler = std::function<void(const QJsonArray& args, const AckSender& ack)>;

// A Socket.IO v5 client socket for one namespace, over Engine.IO v4 on WebSocket only. Single-threaded:
// everything, callbacks included, runs on the thread that owns it.
//
// Emits made while not connected are buffered and sent right after the next connection. After a lost link
// it reconnects with exponential back-off and jitter; an explicit close(), a server DISCONNECT and a
// CONNECT_ERROR stop that. Malformed packets are dropped with a debug line.
class Client : public QObject {
    Q_OBJECT

public:
    // A message at least this long is parsed on a worker thread: the window is not held while a large board or
    // roster is read.
    static constexpr qsizetype kWorkerParseChars = 32 * 1024;
    // What may wait to be handed on at once; a server that sends faster than that is read closes the link (reason
    // "message backlog") and the client reconnects as after any lost link.
    static constexpr qsizetype kMaxBacklogChars = 4 * ClientOptions::kMaxIncomingMessageBytes;

    // `url`: http(s) or ws(s) origin with the namespace as its path, e.g. https://example.org/sessions.
    // Plain http/ws is refused unless the host is a loopback address.
    explicit Client(QUrl url, ClientOptions options = {}, QObject* parent = nullptr);
    ~Client() override;

    // Starts connecting (and reconnecting) until close(). Does nothing while already active.
    void open();
    // Sends DISCONNECT when connected, closes the link and stops reconnecting. Buffered emits are kept.
    void close();

    bool isConnected() const { return _connected; }
    // Connected, connecting or waiting to reconnect.
    bool isActive() const { return _active; }
    // The server-side socket id while connected.
    QString id() const { return _sid; }
    QString nsp() const { return _nsp; }
    // The Engine.IO handshake of the current link (zeros when not open).
    Handshake handshake() const;

    void emitEvent(const QString& event, QJsonArray args = {});
    // `onAck` is called exactly once: with the answer, on time-out (when `timeout` is set), or when the link
    // drops after the packet was sent.
    void emitEvent(const QString& event, QJsonArray args, AckCallback onAck,
                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<AckResult> emitWithAck(QString event, QJsonArray args, std::chrono::milliseconds timeout);

    // Several handlers may listen to one event; they run in the order they were added.
    void on(const QString& event, EventHandler handler);
    void off(const QString& event);

    // The delay before reconnection attempt number `attempt` (0 for the first), `random` in [0, 1):
    // delay · 2^attempt, moved up or down by up to randomizationFactor of itself, capped at the maximum.
    static std::chrono::milliseconds reconnectDelay(int attempt, const ClientOptions& options, double random);

Q_SIGNALS:
    void connected();
    // "io server disconnect", "io client disconnect", "transport close", "transport error", "ping timeout",
    // "message too large".
    void disconnected(const QString& reason);
    // The server's CONNECT_ERROR data (reconnection stops), or {"message": …} for an attempt that failed
    // before the server answered (reconnection goes on).
    void connectError(const QJsonValue& error);
    // The server refused the connection (CONNECT_ERROR, its data given): reconnection has stopped; open()
    // tries again. Comes right after connectError.
    void refused(const QJsonValue& error);
    void reconnectAttempt(int attempt);

private:
    struct PendingAck {
        AckCallback callback;
        QTimer* timer = nullptr;
    };

    void _startAttempt();
    QCoro::Task<> _sendConnect(quint64 generation);
    struct Incoming;
    void _onMessage(QStringView text);
    void _drainIncoming();
    void _dispatch(std::optional<Packet> packet, const QString& error);
    void _clearIncoming();
    void _onEngineClosed(const QString& reason);
    void _onConnectPacket(const Packet& packet);
    void _onEventPacket(Packet& packet);
    void _onAckPacket(const Packet& packet);
    void _stop(const QString& reason);
    void _onServerDisconnect();
    void _dropEngine();
    void _scheduleReconnect();
    void _send(const Packet& packet);
    void _flushBuffer();
    void _resolveAck(qint64 id, AckResult result);
    void _failSentAcks();

    QUrl _endpoint;
    QString _nsp;
    ClientOptions _options;
    EngineConnection* _engine = nullptr;
    QTimer _reconnectTimer;
    QTimer _connectTimer;
    QHash<QString, QList<EventHandler>> _handlers;
    QHash<qint64, PendingAck> _acks;
    QList<Packet> _sendBuffer;
    QString _sid;
    qint64 _nextAckId = 0;
    quint64 _generation = 0;
    // Messages received and not yet handed on, oldest first: a large one is parsed on a worker thread, and the
    // ones after it wait for it, so that events keep their order.
    std::deque<std::unique_ptr<Incoming>> _incoming;
    qsizetype _incomingChars = 0;
    int _attempts = 0;
    bool _active = false;
    bool _connected = false;
    bool _insecure = false;
};

} // namespace socketio
