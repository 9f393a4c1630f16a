/*
 * Converts between wire text and structs for two layers that do not call each other: Engine.IO
 * frames, with the JSON handshake carried by the open frame, and the Socket.IO packets that travel
 * as the data of message frames. The decoders validate as they go and return nullopt with a reason
 * at the first problem; the encoders write what they are given without checking it. Socket.IO
 * decoding reads the text from left to right, hands the remainder to the JSON helper and finally
 * checks the payload's shape against the packet type. No state is kept between calls.
 */
#include "core/network/socketio/packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace socketio {
namespace {

// The official parser refuses more attachments than this by default.
constexpr int kMaxAttachments = 10;
// Ack ids longer than this cannot be below kMaxAckId.
constexpr int kMaxIdDigits = 16;
// Longest ping period a server may ask for (one day); anything longer is a broken open packet.
constexpr double kMaxPingMs = 24.0 * 60 * 60 * 1000;

// Event names the Socket.IO client reserves for its own notifications.
bool isReservedEvent(const QString& name) {
    static const QStringList reserved{QStringLiteral("connect"),     QStringLiteral("connect_error"),
                                      QStringLiteral("disconnect"),  QStringLiteral("disconnecting"),
                                      QStringLiteral("newListener"), QStringLiteral("removeListener")};
    return reserved.contains(name);
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Any JSON value, not only the objects and arrays QJsonDocument accepts at the top level.
std::optional<QJsonValue> parseJsonValue(QStringView text) {
    QJsonParseError parseError{};
    // Text with leading whitespace misses this branch, but the wrapped parse below still reads it.
    if (text.startsWith(u'[') || text.startsWith(u'{')) {
        const auto doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    QByteArray wrapped;
    // Two extra bytes for the brackets. The size counts UTF-16 units, so text outside ASCII may
    // still make the buffer grow.
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text.toUtf8()).append(']');
    const auto doc = QJsonDocument::fromJson(wrapped, &parseError);
    // The size check matters because wrapping can make bad text parse: "1,2" becomes [1,2] with
    // two elements, and empty text becomes [] with none. Both are refused.
    if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

QString toJsonText(const QJsonValue& value) {
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Scalars: write a one-element array and keep what is between the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 42 the array is "[42]", four bytes, so the two from index 1 are kept: "42".
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Undefined means that no payload was sent, which differs from a JSON null: a literal null is
// refused for every type.
bool isPayloadValid(PacketType type, const QJsonValue& data) {
    switch (type) {
    case PacketType::Connect:
        return data.isUndefined() || data.isObject();
    case PacketType::Disconnect:
        return data.isUndefined();
    case PacketType::ConnectError:
        return data.isUndefined() || data.isString() || data.isObject();
    case PacketType::Event:
    case PacketType::BinaryEvent: {
        if (!data.isArray())
            return false;
        const QJsonArray args = data.toArray();
        if (args.isEmpty())
            return false;
        const QJsonValue name = args.first();
        // An event may be named by a number or a string, and only strings can clash with the
        // reserved names. The arguments after the name are not checked.
        return name.isDouble() || (name.isString() && !isReservedEvent(name.toString()));
    }
    case PacketType::Ack:
    case PacketType::BinaryAck:
        return data.isUndefined() || data.isArray();
    }
    return false;
}

} // namespace

QString encodeEnginePacket(EnginePacketType type, QStringView data) {
    QString frame;
    frame.reserve(data.size() + 1);
    // The enumerators equal the wire digits, so Message (4) becomes '4'. This holds only while the
    // values stay below ten.
    frame.append(QChar(u'0' + static_cast<int>(type)));
    frame.append(data);
    return frame;
}

std::optional<EnginePacket> decodeEnginePacket(QStringView frame, QString* error) {
    if (frame.isEmpty()) {
        setError(error, QStringLiteral("empty frame"));
        return std::nullopt;
    }
    const QChar c = frame.front();
    // The accepted range matches the enumerators exactly, so the cast below always gives a named
    // type.
    if (c < u'0' || c > u'6') {
        setError(error, QStringLiteral("unknown engine packet type"));
        return std::nullopt;
    }
    return EnginePacket{static_cast<EnginePacketType>(c.unicode() - u'0'), frame.mid(1).toString()};
}

std::optional<Handshake> decodeHandshake(QStringView data, QString* error) {
    const auto value = parseJsonValue(data);
    if (!value || !value->isObject()) {
        setError(error, QStringLiteral("open packet is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject open = value->toObject();
    const QJsonValue sid = open.value(QLatin1String("sid"));
    const QJsonValue interval = open.value(QLatin1String("pingInterval"));
    const QJsonValue timeout = open.value(QLatin1String("pingTimeout"));
    const QJsonValue maxPayload = open.value(QLatin1String("maxPayload"));
    const auto validPeriod = [](const QJsonValue& v) {
        // The upper bound also keeps the later casts to int in range: one day is 86,400,000 ms,
        // well below the int maximum of 2,147,483,647.
        return v.isDouble() && v.toDouble() > 0 && v.toDouble() <= kMaxPingMs;
    };
    // A missing key reads as undefined, which fails the same type tests as a value of the wrong
    // type.
    if (!sid.isString() || sid.toString().isEmpty() || !validPeriod(interval) || !validPeriod(timeout)) {
        setError(error, QStringLiteral("open packet lacks sid, pingInterval or pingTimeout"));
        return std::nullopt;
    }
    // The field may be absent, but a null is refused, being neither undefined nor a number.
    if (!maxPayload.isUndefined() && !(maxPayload.isDouble() && maxPayload.toDouble() >= 0)) {
        setError(error, QStringLiteral("open packet has a bad maxPayload"));
        return std::nullopt;
    }
    Handshake handshake;
    handshake.sid = sid.toString();
    handshake.pingInterval = static_cast<int>(interval.toDouble());
    handshake.pingTimeout = static_cast<int>(timeout.toDouble());
    // Capped before the cast, because converting a double beyond the range of qint64 is undefined
    // behaviour.
    handshake.maxPayload = maxPayload.isDouble() ? static_cast<qint64>(qMin(maxPayload.toDouble(), 1e15)) : 0;
    return handshake;
}

// The order of the parts is what decodePacket relies on. An Event in "/admin" with id 7 and data
// ["a",1] becomes 2/admin,7["a",1].
QString encodePacket(const Packet& packet) {
    QString text;
    text.append(QChar(u'0' + static_cast<int>(packet.type)));
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck)
        text.append(QString::number(packet.attachments)).append(u'-');
    // The default namespace is left out, and decodePacket restores it from the default of
    // Packet::nsp. The comma keeps a following id or payload from being read as part of the name.
    if (!packet.nsp.isEmpty() && packet.nsp != u"/")
        text.append(packet.nsp).append(u',');
    if (packet.id)
        text.append(QString::number(*packet.id));
    if (!packet.data.isUndefined())
        text.append(toJsonText(packet.data));
    return text;
}

std::optional<Packet> decodePacket(QStringView text, QString* error) {
    const auto fail = [error](const char* reason) -> std::optional<Packet> {
        setError(error, QString::fromLatin1(reason));
        return std::nullopt;
    };
    if (text.isEmpty())
        return fail("empty packet");
    const QChar typeChar = text.front();
    if (typeChar < u'0' || typeChar > u'6')
        return fail("unknown packet type");

    Packet packet;
    packet.type = static_cast<PacketType>(typeChar.unicode() - u'0');
    // Index of the next unread character; each optional part below moves it past what it consumed.
    qsizetype i = 1;
    const qsizetype n = text.size();

    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck) {
        const qsizetype start = i;
        // Takes three digits at most, so toInt cannot overflow. With "1000-" the loop stops before
        // the fourth digit, and the test for '-' then fails.
        while (i < n && isDigit(text[i]) && i - start <= 2)
            ++i;
        if (i == start || i >= n || text[i] != u'-')
            return fail("illegal attachments");
        const int count = text.mid(start, i - start).toInt();
        if (count < 1 || count > kMaxAttachments)
            return fail("illegal attachments");
        packet.attachments = count;
        ++i; // the '-'
    }

    if (i < n && text[i] == u'/') {
        const qsizetype comma = text.indexOf(u',', i);
        // Without a comma the namespace runs to the end: "0/admin" gives "/admin" with no id and
        // no payload.
        const qsizetype end = comma < 0 ? n : comma;
        packet.nsp = text.mid(i, end - i).toString();
        i = comma < 0 ? n : comma + 1;
    }

    // Digits here are always the ack id, since no payload accepted by isPayloadValid starts with
    // one: 213["a"] is type 2, id 13, payload ["a"].
    if (i < n && isDigit(text[i])) {
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        // Sixteen digits always fit in qint64, so the conversion below cannot overflow, and the
        // exact limit is tested afterwards. Leading zeros count towards the length.
        if (i - start > kMaxIdDigits)
            return fail("ack id too long");
        const qint64 id = text.mid(start, i - start).toLongLong();
        if (id > kMaxAckId)
            return fail("ack id too large");
        packet.id = id;
    }

    if (i < n) {
        const auto data = parseJsonValue(text.mid(i));
        if (!data)
            return fail("payload is not JSON");
        packet.data = *data;
    }
    // Runs even when no payload was found, which is how a bare "2" is refused: an event needs an
    // array holding at least its name.
    if (!isPayloadValid(packet.type, packet.data))
        return fail("payload does not fit the packet type");
    return packet;
}

} // namespace socketio
