#include "core/network/socketio/engine_connection.h"

#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QWebSocket>

namespace socketio {

EngineConnection::EngineConnection(QUrl endpoint, std::optional<QSslConfiguration> ssl, QObject* parent)
    : QObject(parent)
    , _endpoint(std::move(endpoint))
    , _ssl(std::move(ssl)) {
    _pingTimer.setSingleShot(true);
    QObject::connect(&_pingTimer, &QTimer::timeout, this, [this] { close(QStringLiteral("ping timeout")); });
}

EngineConnection::~EngineConnection() {
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
        // We may be destroyed from inside one of the socket's own signals (a callback that drops the client),
        // so the socket must outlive this call; the application object collects it if no event loop runs.
        _socket->setParent(QCoreApplication::instance());
        _socket->deleteLater();
    }
}

void EngineConnection::open() {
    if (_socket || _finished)
        return;
    _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    if (_ssl)
        _socket->setSslConfiguration(*_ssl);
    QObject::connect(_socket, &QWebSocket::textMessageReceived, this, &EngineConnection::_onText);
    QObject::connect(_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
        if (_open)
            Q_EMIT binaryMessage(data);
    });
    QObject::connect(_socket, &QWebSocket::disconnected, this, &EngineConnection::_onDisconnected);
    QObject::connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError error) {
                         // The error string may name the host, never a token: that travels only inside packets.
                         qCDebug(lcSocket) << "websocket error:" << _socket->errorString();
                         if (_closeReason.isEmpty() && error != QAbstractSocket::RemoteHostClosedError)
                             _closeReason = QStringLiteral("transport error");
                     });
    QObject::connect(_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the handshake fails and `disconnected` follows.
        for (const auto& e : errors)
            qCDebug(lcSocket) << "TLS error:" << e.errorString();
        _closeReason = QStringLiteral("transport error");
    });
    _socket->open(_endpoint);
}

void EngineConnection::sendMessage(const QString& data) {
    if (!_open)
        return;
    QString frame;
    frame.reserve(data.size() + 1);
    frame.append(u'4').append(data);
    _socket->sendTextMessage(frame);
}

void EngineConnection::close(const QString& reason) {
    if (_finished)
        return;
    if (_closeReason.isEmpty())
        _closeReason = reason;
    if (_socket && _socket->state() != QAbstractSocket::UnconnectedState) {
        // Hand what is written (a DISCONNECT packet) to the system, then abort() rather than close(): a
        // frozen peer would otherwise hold us in the closing handshake.
        _socket->flush();
        _socket->abort();
    }
    _finish(_closeReason);
}

void EngineConnection::_onText(const QString& frame) {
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
        _socket->sendTextMessage(encodeEnginePacket(EnginePacketType::Pong, packet->data));
        _pingTimer.start(_handshake.pingInterval + _handshake.pingTimeout);
        return;
    case EnginePacketType::Message:
        if (_open)
            Q_EMIT message(packet->data);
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
