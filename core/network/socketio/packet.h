#pragma once

// Engine.IO v4 and Socket.IO v5 packet encoding. Depends on QtCore only, so the fuzzer links it alone.

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

namespace socketio {

// Engine.IO packet types; over WebSocket a text frame is the type digit followed by the data.
enum class EnginePacketType { Open = 0, Close = 1, Ping = 2, Pong = 3, Message = 4, Upgrade = 5, Noop = 6 };

struct EnginePacket {
    EnginePacketType type = EnginePacketType::Noop;
    QString data;
};

// The data of the Engine.IO open packet.
struct Handshake {
    QString sid;
    int pingInterval = 0;  // ms
    int pingTimeout = 0;   // ms
    qint64 maxPayload = 0; // bytes; 0 when the server sent none
};

enum class PacketType {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6
};

// One Socket.IO packet. `data` is undefined when the packet carries no payload.
struct Packet {
    PacketType type = PacketType::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
    int attachments = 0; // binary packets only

    bool operator==(const Packet&) const = default;
};

// Ack ids above this are refused: they would not survive the server's double-precision numbers.
inline constexpr qint64 kMaxAckId = (qint64(1) << 53) - 1;

QString encodeEnginePacket(EnginePacketType type, QStringView data = {});
// nullopt (and a reason in `error`) for a frame that is not an Engine.IO packet.
std::optional<EnginePacket> decodeEnginePacket(QStringView frame, QString* error = nullptr);
std::optional<Handshake> decodeHandshake(QStringView data, QString* error = nullptr);

QString encodePacket(const Packet& packet);
// nullopt (and a reason in `error`) for text that is not a valid Socket.IO packet: unknown type, bad
// attachment count, bad id, JSON that does not parse, or a payload of the wrong shape for the type.
std::optional<Packet> decodePacket(QStringView text, QString* error = nullptr);

} // namespace socketio
