#pragma once

#include "core/network/socketio/packet.h"
#include "core/network/stack/network_stack.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace net {
class StackLoader;
}

namespace socketio {

// One Engine.IO v4 session over a WebSocket: waits for the open packet, answers the server's pings and
// closes itself when no ping arrives within pingInterval + pingTimeout. It never reconnects; the Socket.IO
// client makes a new one for each attempt.
class EngineConnection : public QObject {
    Q_OBJECT

public:
    // `endpoint` is the full ws:// or wss:// URL including /socket.io/?EIO=4&transport=websocket.
    // `loader`: the application's network stack (net::StackLoader::global()) when not given.
    EngineConnection(QUrl endpoint, net::TlsSettings tls, QObject* parent = nullptr,
                     net::StackLoader* loader = nullptr);
    ~EngineConnection() override;

    // What the server may send in one frame and in one message; set before open(). A message beyond it closes the
    // session with the reason "message too large". 0: no limit of our own.
    void setMaxIncomingMessageBytes(qint64 bytes) { _maxMessageBytes = bytes; }

    // Opens the WebSocket, once the network stack is there.
    void open();
    // Sends one Socket.IO packet as an Engine.IO message. Ignored unless open.
    void sendMessage(const QString& data);
    // Closes the WebSocket; `closed` follows with `reason`. Safe to call more than once.
    void close(const QString& reason);

    bool isOpen() const { return _open; }
    const Handshake& handshake() const { return _handshake; }

Q_SIGNALS:
    void opened();
    // The Engine.IO message's data, a view into the received frame: valid during the emission only.
    void message(QStringView data);
    void binaryMessage(const QByteArray& data);
    // Emitted once, whichever way the session ended ("transport close", "transport error", "ping timeout",
    // "parse error", "forced close", "message too large").
    void closed(const QString& reason);

private:
    void _openOn(net::Stack* stack);
    void _onText(const QString& frame);
    void _onDisconnected();
    void _finish(const QString& reason);

    QUrl _endpoint;
    net::TlsSettings _tls;
    net::StackLoader& _loader;
    qint64 _maxMessageBytes = 0;
    std::unique_ptr<net::WebSocket> _socket;
    bool _opening = false;
    QTimer _pingTimer;
    Handshake _handshake;
    QString _closeReason;
    bool _open = false;
    bool _finished = false;
};

} // namespace socketio
