#include "core/network/socketio/engine_connection.h"

#include "core/network/stack/stack_loader.h"
#include "core/utils/logging.h"

namespace socketio {
namespace {

const QString kMessageTooLarge = QStringLiteral("message too large");

} // namespace

EngineConnection::EngineConnection(QUrl endpoint, net::TlsSettings tls, QObject* parent, net::StackLoader* loader)
    : QObject(parent)
    , _endpoint(std::move(endpoint))
    , _tls(std::move(tls))
    , _loader(loader ? *loader : net::StackLoader::global()) {
    _pingTimer.setSingleShot(true);
    QObject::connect(&_pingTimer, &QTimer::timeout, this, [this] { close(QStringLiteral("ping timeout")); });
}

// The socket closes at once without events, even from inside one of its own callbacks (a callback that drops the
// client).
EngineConnection::~EngineConnection() = default;

void EngineConnection::open() {
    if (_socket || _opening || _finished)
        return;
    _opening = true;
    if (_loader.isSettled()) {
        _openOn(_loader.stack());
        return;
    }
    QObject::connect(
        &_loader, &net::StackLoader::settled, this, [this] { _openOn(_loader.stack()); }, Qt::SingleShotConnection);
    _loader.loadUnlessDeferred();
}

void EngineConnection::_openOn(net::Stack* stack) {
    if (_finished)
        return;
    if (!stack) {
        qCDebug(lcSocket) << "no network stack:" << _loader.error();
        close(QStringLiteral("transport error"));
        return;
    }
    net::WebSocket::Events events;
    events.text = [this](const QString& frame) { _onText(frame); };
    events.binary = [this](const QByteArray& data) {
        if (_open)
            Q_EMIT binaryMessage(data);
    };
    events.disconnected = [this] { _onDisconnected(); };
    events.error = [this](bool remoteClosed, const QString& message) {
        // The message may name the host, never a token: that travels only inside packets.
        qCDebug(lcSocket) << "websocket error:" << message;
        if (_closeReason.isEmpty() && !remoteClosed)
            _closeReason = QStringLiteral("transport error");
    };
    events.tlsErrors = [this](const QStringList& errors) {
        for (const QString& e : errors)
            qCDebug(lcSocket) << "TLS error:" << e;
        _closeReason = QStringLiteral("transport error");
    };
    events.tooLarge = [this] {
        if (_closeReason == kMessageTooLarge)
            return;
        qCWarning(lcSocket).nospace() << "closing the channel: the server sent a message larger than "
                                      << _maxMessageBytes << " bytes";
        _closeReason = kMessageTooLarge;
        // Not from inside the WebSocket's own closing: the session ends from the event loop.
        QMetaObject::invokeMethod(
            this, [this] { close(_closeReason); }, Qt::QueuedConnection);
    };
    net::WebSocket::Limits limits;
    limits.maxFrameBytes = _maxMessageBytes;
    limits.maxMessageBytes = _maxMessageBytes;
    _socket = stack->webSocket(_tls, std::move(events), limits);
    _socket->open(_endpoint);
}

void EngineConnection::sendMessage(const QString& data) {
    if (!_open)
        return;
    QString frame;
    frame.reserve(data.size() + 1);
    frame.append(u'4').append(data);
    _socket->sendText(frame);
}

void EngineConnection::close(const QString& reason) {
    if (_finished)
        return;
    if (_closeReason.isEmpty())
        _closeReason = reason;
    if (_socket && !_socket->isUnconnected()) {
        // Hand what is written (a DISCONNECT packet) to the system, then abort rather than close: a frozen peer
        // would otherwise hold us in the closing handshake.
        _socket->flushAndAbort();
    }
    _finish(_closeReason);
}

void EngineConnection::_onText(const QString& frame) {
    // A message, by far the most common and possibly large, goes on as a view of the frame, not a copy.
    if (frame.startsWith(u'4')) {
        if (_open)
            Q_EMIT message(QStringView(frame).mid(1));
        return;
    }
    QString error;
    const auto packet = decodeEnginePacket(frame, &error);
    if (!packet) {
        qCDebug(lcSocket) << "dropped engine packet:" << error;
        return;
    }
    switch (packet->type) {
    case EnginePacketType::Open: {
        if (_open) {
            qCDebug(lcSocket) << "dropped a second open packet";
            return;
        }
        const auto handshake = decodeHandshake(packet->data, &error);
        if (!handshake) {
            qCDebug(lcSocket) << "bad open packet:" << error;
            close(QStringLiteral("parse error"));
            return;
        }
        _handshake = *handshake;
        _open = true;
        _pingTimer.start(_handshake.pingInterval + _handshake.pingTimeout);
        Q_EMIT opened();
        return;
    }
    case EnginePacketType::Ping:
        if (!_open)
            return;
        _socket->sendText(encodeEnginePacket(EnginePacketType::Pong, packet->data));
        _pingTimer.start(_handshake.pingInterval + _handshake.pingTimeout);
        return;
    case EnginePacketType::Message: // handled above
        return;
    case EnginePacketType::Close:
        close(QStringLiteral("transport close"));
        return;
    case EnginePacketType::Pong:
    case EnginePacketType::Upgrade:
    case EnginePacketType::Noop:
        return;
    }
}

void EngineConnection::_onDisconnected() {
    _finish(_closeReason.isEmpty() ? QStringLiteral("transport close") : _closeReason);
}

void EngineConnection::_finish(const QString& reason) {
    if (_finished)
        return;
    _finished = true;
    _open = false;
    _pingTimer.stop();
    Q_EMIT closed(reason);
}

} // namespace socketio
