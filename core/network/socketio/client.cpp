/*
 * Speaks the Socket.IO protocol for one namespace over a WebSocket link. open() starts an attempt:
 * the link opens, _sendConnect sends CONNECT with the auth object, and the server's CONNECT reply
 * flushes the buffered packets and emits connected(). Incoming text passes _onMessage and
 * _dispatch in arrival order, then reaches the event handlers or the awaited acknowledgements. A
 * lost link is retried with growing delays, whereas a refusal or a disconnect by the server ends
 * the activity until the next open(). Callbacks may close or destroy the client, so code that
 * continues after one checks a QPointer, the state or _generation first.
 */
#include "core/network/socketio/client.h"

#include "core/network/api_config.h"
#include "core/network/socketio/engine_connection.h"
#include "core/network/socketio/one_shot.h"
#include "core/utils/logging.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace socketio {
namespace {

// Beyond this the doubling no longer matters: every delay is capped anyway.
constexpr int kMaxBackoffExponent = 30;

// Failures found on this side take the form {"message": ...}, so connectError listeners can read
// them as an object.
QJsonObject errorObject(const QString& message) {
    return QJsonObject{{QStringLiteral("message"), message}};
}

} // namespace

Client::Client(QUrl url, ClientOptions options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options)) {
    // The URL's path names the namespace and is not requested from the server; the path of the
    // endpoint comes from the options.
    _nsp = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == u"https" || scheme == u"wss";
    // Remembered here and enforced in open(): plain ws would send the auth object unencrypted, so
    // it is allowed to loopback hosts only.
    _insecure = !secure && !ApiConfig::isLoopbackHost(url.host());

    _endpoint.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    _endpoint.setHost(url.host());
    // port() is -1 when the URL names none, and setting -1 leaves the endpoint on its scheme's
    // default port.
    _endpoint.setPort(url.port());
    _endpoint.setPath(_options.path);
    QUrlQuery query;
    // Engine.IO protocol version 4, opened directly as a WebSocket without the long-polling start.
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    _endpoint.setQuery(query);

    _reconnectTimer.setSingleShot(true);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        // _attempts was already raised when the delay was set, so the first retry reports 1. A
        // listener may call close() here, hence the check of _active afterwards.
        Q_EMIT reconnectAttempt(_attempts);
        if (_active && !_engine)
            _startAttempt();
    });
    // Limits the whole attempt, from opening the link through the auth object to the server's
    // CONNECT. An open link alone does not stop it; _onConnectPacket does.
    _connectTimer.setSingleShot(true);
    QObject::connect(&_connectTimer, &QTimer::timeout, this, [this] {
        if (_engine)
            _engine->close(QStringLiteral("timeout"));
    });
}

Client::~Client() {
    _dropEngine();
    // Waiting callers still get their answer, but later, from the event loop: this object is going away.
    for (auto& pending : _acks) {
        // The timers have no context object and own the callbacks, so they still fire after this
        // client is gone.
        QTimer::singleShot(0, [callback = std::move(pending.callback)] {
            callback(AckResult{AckStatus::Disconnected, {}});
        });
    }
}

Handshake Client::handshake() const {
    // Until the link is open there is nothing to report, and a default Handshake is returned.
    return _engine && _engine->isOpen() ? _engine->handshake() : Handshake{};
}

void Client::open() {
    // Also true while waiting to reconnect, so calling open() again neither shortens the delay nor
    // starts a second link.
    if (_active)
        return;
    // Returns with _active still false: no attempt is made and no retry is scheduled.
    if (_insecure) {
        qCWarning(lcSocket) << "refusing plain ws to a host that is not a loopback address";
        Q_EMIT connectError(errorObject(QStringLiteral("insecure URL")));
        return;
    }
    _active = true;
    // An explicit open() starts the delays from the beginning again.
    _attempts = 0;
    _startAttempt();
}

void Client::close() {
    // The server is told only when the namespace was joined; an attempt in progress is simply cut
    // off.
    if (_connected && _engine) {
        Packet disconnect;
        disconnect.type = PacketType::Disconnect;
        disconnect.nsp = _nsp;
        _engine->sendMessage(encodePacket(disconnect));
    }
    _stop(QStringLiteral("io client disconnect"));
}

// Ends the socket for good (no reconnection): drops the link, fails the acknowledgements still awaited and
// tells the listeners when it was connected.
void Client::_stop(const QString& reason) {
    // Cleared before any callback runs, so that nothing below can lead to a reconnection.
    _active = false;
    _reconnectTimer.stop();
    _connectTimer.stop();
    // Kept aside because the state is reset before the callbacks: they must find a client that is
    // already disconnected.
    const bool wasConnected = _connected;
    _connected = false;
    _sid.clear();
    _dropEngine();
    if (wasConnected) {
        QPointer self(this);
        // Fails only the packets that were sent. Those still in _sendBuffer keep waiting, since a
        // later open() can deliver them.
        _failSentAcks();
        if (!self)
            return;
        Q_EMIT disconnected(reason);
    }
}

void Client::emitEvent(const QString& event, QJsonArray args) {
    // On the wire the event name is the first array element: emitEvent("board:clear", [x]) sends
    // ["board:clear", x].
    args.prepend(event);
    Packet packet;
    packet.type = PacketType::Event;
    packet.nsp = _nsp;
    packet.data = args;
    _send(packet);
}

void Client::emitEvent(const QString& event, QJsonArray args, AckCallback onAck,
                       std::optional<std::chrono::milliseconds> timeout) {
    // Ids keep rising across reconnections, so an answer cannot be matched to a request from an
    // earlier link.
    const qint64 id = _nextAckId++;
    PendingAck pending{std::move(onAck), nullptr};
    // Without a time-out the callback waits until an answer, the loss of the link or the end of
    // the client.
    if (timeout) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        QObject::connect(pending.timer, &QTimer::timeout, this, [this, id] {
            // A buffered packet that timed out is never sent.
            _sendBuffer.removeIf([id](const Packet& p) { return p.id == id; });
            _resolveAck(id, AckResult{AckStatus::TimedOut, {}});
        });
        pending.timer->start(*timeout);
    }
    // Registered before sending, so the entry exists whatever _send does. If it drops the packet
    // for its size, the timer still answers the caller.
    _acks.insert(id, std::move(pending));

    args.prepend(event);
    Packet packet;
    packet.type = PacketType::Event;
    packet.nsp = _nsp;
    packet.id = id;
    packet.data = args;
    _send(packet);
}

// The callback holds its own copy of `answer`, and the destructor still runs the callbacks, so the
// awaiting caller gets a result even when the client is destroyed.
QCoro::Task<AckResult> Client::emitWithAck(QString event, QJsonArray args, std::chrono::milliseconds timeout) {
    OneShot<AckResult> answer;
    emitEvent(
        event, std::move(args), [answer](AckResult result) { answer.set(std::move(result)); }, timeout);
    co_return co_await answer;
}

void Client::on(const QString& event, EventHandler handler) {
    // Handlers of one event run in the order they were added and stay registered over
    // reconnections.
    _handlers[event].append(std::move(handler));
}

void Client::off(const QString& event) {
    // Removes every handler of the event. A delivery already under way works on a copy of the list
    // and still reaches them.
    _handlers.remove(event);
}

std::chrono::milliseconds Client::reconnectDelay(int attempt, const ClientOptions& options, double random) {
    // Doubles per attempt, then spreads. With a delay of 1000, a maximum of 5000, a factor of 0.5
    // and attempt 2, the base is 4000. A random 0.25 gives a deviation of 500 and, 2 being even,
    // 3500 ms; 0.75 gives 1500 and, 7 being odd, 5500, cut to 5000 ms.
    double ms = double(options.reconnectionDelay.count()) * std::pow(2.0, std::min(attempt, kMaxBackoffExponent));
    if (options.randomizationFactor > 0) {
        const double deviation = std::floor(random * options.randomizationFactor * ms);
        // The official client picks the direction from the same random number.
        ms = (int(std::floor(random * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
    }
    // The cap comes after the spreading, so reconnectionDelayMax is a hard limit.
    ms = std::min(ms, double(options.reconnectionDelayMax.count()));
    // A factor above 1 can push the value below zero: 1000 ms with factor 2 and random 0.8 gives
    // -600, which becomes 0.
    return std::chrono::milliseconds(qint64(std::max(ms, 0.0)));
}

// Must be called without a link in place: the pointer is overwritten, not released. Both callers
// make sure of it.
void Client::_startAttempt() {
    // Numbers the attempts, so that work suspended during one can tell that another has begun.
    ++_generation;
    _engine = new EngineConnection(_endpoint, _options.tls, this);
    // Set before open(), so the limit holds from the first message.
    _engine->setMaxIncomingMessageBytes(_options.maxIncomingMessageBytes);
    const quint64 generation = _generation;
    QObject::connect(_engine, &EngineConnection::opened, this, [this, generation] { _sendConnect(generation); });
    QObject::connect(_engine, &EngineConnection::message, this, &Client::_onMessage);
    QObject::connect(_engine, &EngineConnection::binaryMessage, this,
                     [] { qCDebug(lcSocket) << "dropped a binary attachment (not supported)"; });
    QObject::connect(_engine, &EngineConnection::closed, this, &Client::_onEngineClosed);
    // Runs from before the link is opened, so a connection that hangs early is covered too.
    _connectTimer.start(_options.connectTimeout);
    _engine->open();
}

QCoro::Task<> Client::_sendConnect(quint64 generation) {
    Packet connect;
    connect.type = PacketType::Connect;
    connect.nsp = _nsp;
    if (_options.auth) {
        QPointer self(this);
        QJsonObject auth;
        // A provider that throws leaves `auth` empty, and CONNECT is sent with {}; the server then
        // decides.
        try {
            auto evaluating = _options.auth();
            auth = co_await std::move(evaluating);
        } catch (const std::exception& e) {
            qCDebug(lcSocket) << "auth provider failed:" << e.what();
        }
        // While the auth object was awaited, the client may have been destroyed, the link closed
        // or a new attempt begun. Sending then would use a dead object or put this answer on the
        // wrong link. `self` is tested first because the rest reads members.
        if (!self || generation != _generation || !_engine || !_engine->isOpen())
            co_return;
        connect.data = auth;
    }
    _engine->sendMessage(encodePacket(connect));
}

// One message on its way from the link to the handlers: parsed at once, or on a worker when it is large.
struct Client::Incoming {
    struct Parsed {
        std::optional<Packet> packet;
        QString error;
    };
    Parsed parsed;
    std::unique_ptr<QFutureWatcher<Parsed>> worker; // set while the worker parses
    // Kept because the text itself is gone when the item leaves the queue and _incomingChars has
    // to be lowered by the same amount.
    qsizetype chars = 0;
};

void Client::_onMessage(QStringView text) {
    // The direct way is open only while nothing waits. A small message that follows a large one
    // still being parsed must queue behind it, or its handlers would run first.
    if (_incoming.empty() && text.size() < kWorkerParseChars) {
        QString error;
        auto packet = decodePacket(text, &error);
        _dispatch(std::move(packet), error);
        return;
    }
    // Counts the waiting characters plus the new ones. Going over is treated like a lost link: the
    // queue is emptied and a reconnection is scheduled, which bounds the memory a slow reader can
    // tie up.
    if (_incomingChars + text.size() > kMaxBacklogChars) {
        qCWarning(lcSocket) << "the server sends faster than its messages can be read; the link is made anew";
        _onEngineClosed(QStringLiteral("message backlog"));
        return;
    }
    auto item = std::make_unique<Incoming>();
    item->chars = text.size();
    // Cheap enough to parse here, but still queued to keep its place.
    if (text.size() < kWorkerParseChars) {
        item->parsed.packet = decodePacket(text, &item->parsed.error);
    } else {
        // Only values cross to the worker: the text in, the parsed packet out.
        auto promise = std::make_shared<QPromise<Incoming::Parsed>>();
        item->worker = std::make_unique<QFutureWatcher<Incoming::Parsed>>();
        // Connected before setFuture(), so that a worker which finishes quickly is not missed.
        QObject::connect(item->worker.get(), &QFutureWatcherBase::finished, this, &Client::_drainIncoming);
        item->worker->setFuture(promise->future());
        promise->start();
        // The view does not own its characters and the worker outlives this call, so it gets a
        // copy.
        QThreadPool::globalInstance()->start([promise, copy = text.toString()] {
            Incoming::Parsed parsed;
            parsed.packet = decodePacket(copy, &parsed.error);
            promise->addResult(std::move(parsed));
            promise->finish();
        });
    }
    _incomingChars += item->chars;
    _incoming.push_back(std::move(item));
    _drainIncoming();
}

void Client::_drainIncoming() {
    while (!_incoming.empty()) {
        Incoming& front = *_incoming.front();
        if (front.worker) {
            // Stops at the first message not yet parsed; its finished signal calls this again. If
            // the second of two workers is done first, its call ends here and its result waits.
            if (!front.worker->isFinished())
                return;
            front.parsed = front.worker->result();
        }
        // Taken off the queue before it is handled, because a handler may close the link and clear
        // the queue with this item in it.
        std::unique_ptr<Incoming> item = std::move(_incoming.front());
        _incoming.pop_front();
        _incomingChars -= item->chars;
        // A handler may close the link (which empties the queue) or destroy the client.
        QPointer self(this);
        const quint64 generation = _generation;
        _dispatch(std::move(item->parsed.packet), item->parsed.error);
        // A new generation means the queue now belongs to another link, whose own signals will
        // drain it.
        if (!self || generation != _generation)
            return;
    }
}

void Client::_clearIncoming() {
    // A worker still parsing finishes on its own; its result goes nowhere.
    _incoming.clear();
    _incomingChars = 0;
}

void Client::_dispatch(std::optional<Packet> packet, const QString& error) {
    if (!packet) {
        qCDebug(lcSocket) << "dropped malformed packet:" << error;
        return;
    }
    // This client serves one namespace, so a packet for another must not change its state, not
    // even a CONNECT or DISCONNECT.
    if (packet->nsp != _nsp) {
        qCDebug(lcSocket) << "dropped packet for another namespace";
        return;
    }
    switch (packet->type) {
    case PacketType::Connect:
        _onConnectPacket(*packet);
        return;
    case PacketType::ConnectError: {
        // A refusal makes sense only as the reply to CONNECT; an established connection is not
        // ended by it.
        if (_connected) {
            qCDebug(lcSocket) << "dropped CONNECT_ERROR while connected";
            return;
        }
        // Everything is reset before the signals, so a listener can call open() from within them.
        // No retry is scheduled, as the same sign-in would be refused again.
        _active = false;
        _reconnectTimer.stop();
        _connectTimer.stop();
        _dropEngine();
        // A refusal without data becomes {"message": ""}, so listeners do not meet an undefined
        // value.
        const QJsonValue error = packet->data.isUndefined() ? QJsonValue(errorObject(QString())) : packet->data;
        qCWarning(lcSocket).noquote() << "the server refused the connection to" << _nsp;
        QPointer self(this);
        Q_EMIT connectError(error);
        // Left out when a connectError listener already reopened the client: the refusal then
        // belongs to a finished attempt.
        if (self && !_active)
            Q_EMIT refused(error);
        return;
    }
    case PacketType::Event:
        _onEventPacket(*packet);
        return;
    case PacketType::Ack:
        _onAckPacket(*packet);
        return;
    case PacketType::Disconnect:
        _onServerDisconnect();
        return;
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck:
        qCDebug(lcSocket) << "dropped a binary packet (not supported)";
        return;
    }
}

void Client::_onConnectPacket(const Packet& packet) {
    const QJsonValue sid = packet.data.toObject().value(QLatin1String("sid"));
    // Without a sid the connection does not count as made, and the connect timer keeps running to
    // end the attempt.
    if (!sid.isString() || _connected) {
        qCDebug(lcSocket) << "dropped CONNECT packet without sid or while connected";
        return;
    }
    _connectTimer.stop();
    // Set before flushing, because _send would otherwise put each packet straight back into the
    // buffer.
    _connected = true;
    _sid = sid.toString();
    // The next loss of the link starts again from the shortest delay.
    _attempts = 0;
    QPointer self(this);
    // Flushed before connected() is emitted, so packets emitted earlier go out ahead of those the
    // listeners send.
    _flushBuffer();
    if (self && _connected)
        Q_EMIT connected();
}

void Client::_onEventPacket(Packet& packet) {
    if (!_connected)
        return;
    // Moved out of the packet, so that taking the name off the front does not copy the whole payload.
    QJsonArray args = std::exchange(packet.data, QJsonValue()).toArray();
    // Taking from an empty array yields undefined, so an event without a name fails the next check
    // as well.
    const QJsonValue name = args.takeAt(0);
    if (!name.isString())
        return;
    const auto it = _handlers.constFind(name.toString());
    if (it == _handlers.cend())
        return;
    AckSender ack;
    // An id means that the server awaits a reply. The flag is shared by all copies of `ack`, so of
    // several handlers only the first reply is sent. A handler may keep `ack` for later; it does
    // nothing once the client is gone or disconnected.
    if (packet.id) {
        auto answered = std::make_shared<bool>(false);
        ack = [self = QPointer(this), id = *packet.id, nsp = _nsp, answered](QJsonArray reply) {
            if (*answered || !self || !self->_connected)
                return;
            *answered = true;
            Packet packet;
            packet.type = PacketType::Ack;
            packet.nsp = nsp;
            packet.id = id;
            packet.data = reply;
            self->_engine->sendMessage(encodePacket(packet));
        };
    }
    const QList<EventHandler> handlers = *it; // a handler may add or remove handlers
    QPointer self(this);
    for (const auto& handler : handlers) {
        handler(args, ack);
        if (!self)
            return;
    }
}

void Client::_onAckPacket(const Packet& packet) {
    // Also the normal end of an answer that comes after its time-out, since the entry was removed
    // then.
    if (!packet.id || !_acks.contains(*packet.id)) {
        qCDebug(lcSocket) << "dropped ACK with an unknown id";
        return;
    }
    _resolveAck(*packet.id, AckResult{AckStatus::Answered, packet.data.toArray()});
}

void Client::_onServerDisconnect() {
    // The server's decision is final: unlike a lost link it schedules no reconnection.
    _stop(QStringLiteral("io server disconnect"));
}

void Client::_onEngineClosed(const QString& reason) {
    _connectTimer.stop();
    // The old link is released before the listeners run, so they may start a new one with close()
    // and open().
    _dropEngine();
    const bool wasConnected = _connected;
    _connected = false;
    _sid.clear();
    QPointer self(this);
    // A link that had joined the namespace reports disconnected(); an attempt that did not get
    // that far reports connectError().
    if (wasConnected) {
        _failSentAcks();
        if (!self)
            return;
        Q_EMIT disconnected(reason);
    } else {
        Q_EMIT connectError(errorObject(reason));
    }
    // The listeners may have closed the client or already begun a new attempt; in both cases a
    // timer here would interfere.
    if (self && _active && !_engine)
        _scheduleReconnect();
}

void Client::_dropEngine() {
    // Messages still queued came over the old link and must not reach handlers after it.
    _clearIncoming();
    if (!_engine)
        return;
    // Cut first, so that closing the link does not call _onEngineClosed for a loss this client
    // caused itself.
    _engine->disconnect(this);
    _engine->close(QStringLiteral("forced close"));
    // It may be on the call stack (its signal brought us here).
    _engine->deleteLater();
    _engine = nullptr;
}

void Client::_scheduleReconnect() {
    // A negative reconnectionAttempts means no limit. With 3, retries are scheduled at counts 0, 1
    // and 2, and at 3 the client gives up; _active is cleared so that open() works again.
    if (!_options.reconnection || (_options.reconnectionAttempts >= 0 && _attempts >= _options.reconnectionAttempts)) {
        _active = false;
        return;
    }
    // Uses the count before it is raised, so the first retry waits about one reconnectionDelay.
    const auto delay = reconnectDelay(_attempts, _options, QRandomGenerator::global()->generateDouble());
    ++_attempts;
    qCDebug(lcSocket) << "reconnecting in" << delay.count() << "ms";
    _reconnectTimer.start(delay);
}

void Client::_send(const Packet& packet) {
    // Everything emitted before the namespace is joined waits here in order, also across
    // reconnections.
    if (!_connected || !_engine) {
        _sendBuffer.append(packet);
        return;
    }
    QString text = encodePacket(packet);
    // The limit is the one this link's server announced; 0 or less switches the check off. With
    // 1000000, a text of 300000 characters can take at most 900003 bytes and is sent without being
    // encoded just to count it.
    const qint64 maxPayload = _engine->handshake().maxPayload;
    // maxPayload counts the UTF-8 bytes of the whole message, type digit included; a QChar takes at most three
    // bytes, so most packets skip the exact count.
    if (maxPayload > 0 && (text.size() + 1) * 3 > maxPayload && text.toUtf8().size() + 1 > maxPayload) {
        // The server would close the link over it, and the buffer would resend it after every reconnection.
        qCWarning(lcSocket) << "dropped an outgoing packet larger than the server's maxPayload";
        return;
    }
    _engine->sendMessage(text);
}

void Client::_flushBuffer() {
    // Moved out first: if the link is lost midway, _send appends the rest to the now empty buffer,
    // in order, and not to the list being walked.
    const QList<Packet> buffered = std::exchange(_sendBuffer, {});
    for (const auto& packet : buffered)
        _send(packet);
}

void Client::_resolveAck(qint64 id, AckResult result) {
    auto it = _acks.find(id);
    if (it == _acks.end())
        return;
    // Taken out of the map before the callback runs, since that may emit again and change _acks,
    // or destroy the client. It also limits each callback to a single call.
    PendingAck pending = std::move(it.value());
    _acks.erase(it);
    // Not deleted directly, because this may be running inside the timer's own timeout signal.
    if (pending.timer)
        pending.timer->deleteLater();
    pending.callback(std::move(result));
}

void Client::_failSentAcks() {
    // Acknowledgements of packets still in the buffer can come after the next connection; the others cannot.
    QList<qint64> sent;
    // With ids 4 and 5 sent and 6 still buffered, 4 and 5 are failed and 6 goes on waiting. The
    // ids are collected first because the callbacks may change _acks.
    for (auto it = _acks.cbegin(); it != _acks.cend(); ++it) {
        const qint64 id = it.key();
        if (std::none_of(_sendBuffer.cbegin(), _sendBuffer.cend(), [id](const Packet& p) { return p.id == id; }))
            sent.append(id);
    }
    // Ids rise with every emit, so sorting answers the callers in the order they asked.
    std::sort(sent.begin(), sent.end());
    QPointer self(this);
    for (qint64 id : sent) {
        _resolveAck(id, AckResult{AckStatus::Disconnected, {}});
        if (!self)
            return;
    }
}

} // namespace socketio
