// Packet encoding and decoding, and the reconnection back-off.
#include "core/network/socketio/client.h"
#include "core/network/socketio/packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace socketio;

namespace {

// QJsonDocument keeps an array or object at its top level, so the brackets let a bare scalar be
// parsed too: "no" in quotes becomes ["no"], and its first element is the value wanted.
QJsonValue json(const char* text) {
    // Undefined is distinct from a JSON null, so rows with empty data stand for "no payload" and
    // not for a payload of null.
    if (!*text)
        return QJsonValue(QJsonValue::Undefined);
    const auto doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().first();
}

} // namespace

// Each slot runs once per row of the _data function that shares its name. Packet text goes through
// decodePacket() and encodePacket(), the enclosing frame and the handshake through their own
// decoders, and the back-off is checked as a plain calculation without a connection.
class TestSocketIoPacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesValidPackets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::addColumn<QString>("data");

        QTest::newRow("connect answer") << "0{\"sid\":\"abc\"}" << 0 << "/" << -1LL << "{\"sid\":\"abc\"}";
        QTest::newRow("connect in namespace")
            << "0/sessions,{\"sid\":\"x\"}" << 0 << "/sessions" << -1LL << "{\"sid\":\"x\"}";
        QTest::newRow("disconnect") << "1/sessions," << 1 << "/sessions" << -1LL << "";
        // Text that ends with the namespace needs no comma, although the encoder writes one. That
        // is why the round trip in decodesValidPackets() compares packets and not texts.
        QTest::newRow("namespace without comma") << "1/admin" << 1 << "/admin" << -1LL << "";
        QTest::newRow("event") << "2[\"hello\",1,{\"a\":[true,null]}]" << 2 << "/" << -1LL
                               << "[\"hello\",1,{\"a\":[true,null]}]";
        QTest::newRow("event with id and namespace") << "2/sessions,12[\"x\"]" << 2 << "/sessions" << 12LL << "[\"x\"]";
        QTest::newRow("numeric event name") << "2[7]" << 2 << "/" << -1LL << "[7]";
        QTest::newRow("unicode") << QStringLiteral("2[\"ح\",\"\\u062d\"]") << 2 << "/" << -1LL
                                 << QStringLiteral("[\"ح\",\"ح\"]");
        QTest::newRow("ack") << "3/sessions,5[{\"joined\":true}]" << 3 << "/sessions" << 5LL << "[{\"joined\":true}]";
        // Without a namespace the id follows the type digit directly: 37 is type 3 with id 7, not
        // a type 37.
        QTest::newRow("ack without args") << "37" << 3 << "/" << 7LL << "";
        // After the type digit 3 comes 2^53 - 1, the last id accepted; one more is refused in
        // refusesMalformedPackets_data().
        QTest::newRow("largest ack id") << "39007199254740991[]" << 3 << "/" << 9007199254740991LL << "[]";
        QTest::newRow("connect error object")
            << "4/sessions,{\"message\":\"unauthorized\",\"data\":{\"code\":401}}" << 4 << "/sessions" << -1LL
            << "{\"message\":\"unauthorized\",\"data\":{\"code\":401}}";
        QTest::newRow("connect error text") << "4\"no\"" << 4 << "/" << -1LL << "\"no\"";
        // Here 5 is the type, the 1 before the dash is the attachment count, /x the namespace and
        // 3 the id. The placeholder object stays in the payload as it was sent.
        QTest::newRow("binary event") << "51-/x,3[\"f\",{\"_placeholder\":true,\"num\":0}]" << 5 << "/x" << 3LL
                                      << "[\"f\",{\"_placeholder\":true,\"num\":0}]";
    }
    void decodesValidPackets() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, nsp);
        QFETCH(qint64, id);
        QFETCH(QString, data);

        QString error;
        const auto packet = decodePacket(text, &error);
        // QVERIFY2 leaves the function when it fails, so the dereferences below are reached only
        // with a decoded packet.
        QVERIFY2(packet, qPrintable(error));
        QCOMPARE(int(packet->type), type);
        QCOMPARE(packet->nsp, nsp);
        QCOMPARE(packet->id.value_or(-1), id);
        QCOMPARE(packet->data, json(data.toUtf8().constData()));
        // What we encode decodes to the same packet.
        QCOMPARE(decodePacket(encodePacket(*packet)), packet);
    }

    void refusesMalformedPackets_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown type") << "7[\"x\"]";
        QTest::newRow("not a digit") << "x";
        QTest::newRow("event without payload") << "2";
        QTest::newRow("event with empty list") << "2[]";
        QTest::newRow("event with object") << "2{\"a\":1}";
        QTest::newRow("event name not text") << "2[{}]";
        QTest::newRow("reserved event name") << "2[\"connect\"]";
        // This row and the next two cover JSON that starts well: one ends too early, one has a
        // bracket left over, and one holds two complete values.
        QTest::newRow("truncated JSON") << "2[\"x\",";
        QTest::newRow("trailing garbage") << "2[\"x\"]]";
        // Inside added brackets, as json() uses them, [1],[2] would be a legal array of two, so a
        // decoder that takes the first element without counting would let this row through.
        QTest::newRow("two values") << "3/a,1[1],[2]";
        QTest::newRow("connect with list") << "0[1]";
        QTest::newRow("disconnect with payload") << "1{}";
        QTest::newRow("connect error with a bool") << "4/a,true";
        QTest::newRow("ack with object") << "31{}";
        // This id is 2^53, one above the largest accepted. From there on a double can no longer
        // tell neighbouring integers apart.
        QTest::newRow("ack id too large") << "39007199254740992[]";
        // The leading zeros leave a value of just 1, so it is the number of digits that is refused
        // here, not the size of the id.
        QTest::newRow("ack id too long") << "300000000000000000001[]";
        QTest::newRow("binary without count") << "5-[\"x\"]";
        QTest::newRow("binary count zero") << "50-[\"x\"]";
        // The count reads as 11, while the valid binary row has a count of 1, so the decoder's
        // limit lies somewhere below 11.
        QTest::newRow("binary count too large") << "511-[\"x\"]";
        QTest::newRow("binary without dash") << "51[\"x\"]";
        QTest::newRow("payload not JSON") << "2/a,hello";
    }
    void refusesMalformedPackets() {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!decodePacket(text, &error));
        // A refusal has to explain itself: an empty error text fails the row even when the packet
        // was rightly refused.
        QVERIFY(!error.isEmpty());
    }

    void encodesPackets_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");

        QTest::newRow("connect with auth") << 0 << "/sessions" << -1LL << "{\"token\":\"t\"}"
                                           << "0/sessions,{\"token\":\"t\"}";
        // The root namespace is left out of the text, and with neither id nor payload the type
        // digit is the whole packet.
        QTest::newRow("connect without auth") << 0 << "/" << -1LL << ""
                                              << "0";
        QTest::newRow("disconnect") << 1 << "/sessions" << -1LL << ""
                                    << "1/sessions,";
        QTest::newRow("event with ack id") << 2 << "/sessions" << 3LL << "[\"session:join\",{\"sessionId\":\"s\"}]"
                                           << "2/sessions,3[\"session:join\",{\"sessionId\":\"s\"}]";
        QTest::newRow("ack") << 3 << "/" << 0LL << "[null,\"ok\"]"
                             << "30[null,\"ok\"]";
        QTest::newRow("scalar payload") << 4 << "/" << -1LL << "\"refused\""
                                        << "4\"refused\"";
    }
    void encodesPackets() {
        QFETCH(int, type);
        QFETCH(QString, nsp);
        QFETCH(qint64, id);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        Packet packet;
        packet.type = PacketType(type);
        packet.nsp = nsp;
        // An id of 0 is real and must be written: the ack row with type 3 and id 0 gives
        // 30[null,"ok"]. Only -1 leaves the id unset.
        if (id >= 0)
            packet.id = id;
        packet.data = json(data.toUtf8().constData());
        // The text is compared character by character. The objects in the rows have one key each,
        // so key order cannot affect the result.
        QCOMPARE(encodePacket(packet), expected);
    }

    void decodesEnginePackets_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("type"); // -1: refused
        QTest::addColumn<QString>("data");
        QTest::newRow("ping") << "2" << 2 << "";
        QTest::newRow("ping probe") << "2probe" << 2 << "probe";
        // Only the first digit belongs to the outer frame. The rest, 2["x"], is again a packet
        // text of the kind decodePacket() takes.
        QTest::newRow("message") << "42[\"x\"]" << 4 << "2[\"x\"]";
        QTest::newRow("close") << "1" << 1 << "";
        QTest::newRow("empty") << "" << -1 << "";
        QTest::newRow("unknown type") << "9" << -1 << "";
    }
    void decodesEnginePackets() {
        QFETCH(QString, frame);
        QFETCH(int, type);
        QFETCH(QString, data);
        const auto packet = decodeEnginePacket(frame);
        QCOMPARE(packet.has_value(), type >= 0);
        // For refused rows the comparison above is the whole test; there is no packet to look
        // into.
        if (packet) {
            QCOMPARE(int(packet->type), type);
            QCOMPARE(packet->data, data);
        }
    }

    void decodesHandshake_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("pingInterval");
        QTest::addColumn<int>("pingTimeout");
        QTest::addColumn<qint64>("maxPayload");
        QTest::newRow("server's open") << "{\"sid\":\"a\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,"
                                          "\"maxPayload\":1000000}"
                                       << true << 25000 << 20000 << 1000000LL;
        // A missing maxPayload is allowed and reads as 0, whereas the sid may not be missing.
        QTest::newRow("without maxPayload")
            << "{\"sid\":\"a\",\"pingInterval\":1,\"pingTimeout\":2}" << true << 1 << 2 << 0LL;
        QTest::newRow("no sid") << "{\"pingInterval\":1,\"pingTimeout\":2}" << false << 0 << 0 << 0LL;
        QTest::newRow("interval as text")
            << "{\"sid\":\"a\",\"pingInterval\":\"1\",\"pingTimeout\":2}" << false << 0 << 0 << 0LL;
        QTest::newRow("negative timeout")
            << "{\"sid\":\"a\",\"pingInterval\":1,\"pingTimeout\":-2}" << false << 0 << 0 << 0LL;
        // 1e300 is valid JSON but far outside the range of int, so it has to be refused before any
        // conversion.
        QTest::newRow("huge interval") << "{\"sid\":\"a\",\"pingInterval\":1e300,\"pingTimeout\":2}" << false << 0 << 0
                                       << 0LL;
        QTest::newRow("not an object") << "[1]" << false << 0 << 0 << 0LL;
    }
    void decodesHandshake() {
        QFETCH(QString, data);
        QFETCH(bool, valid);
        QFETCH(int, pingInterval);
        QFETCH(int, pingTimeout);
        QFETCH(qint64, maxPayload);
        const auto handshake = decodeHandshake(data);
        QCOMPARE(handshake.has_value(), valid);
        if (handshake) {
            QCOMPARE(handshake->pingInterval, pingInterval);
            QCOMPARE(handshake->pingTimeout, pingTimeout);
            QCOMPARE(handshake->maxPayload, maxPayload);
        }
    }

    // The official client's defaults: 1 s doubling, at most 5 s, ±50 % jitter from one random number.
    void reconnectDelay_data() {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("first, no jitter") << 0 << 0.0 << 1000;
        // The first decimal of the random number picks the direction. For 0.25 it is 2, which is
        // even, so 0.25 * 50 % * 1000 = 125 ms are taken off: 875.
        QTest::newRow("first, even tenth lowers") << 0 << 0.25 << 875;
        QTest::newRow("first, odd tenth raises") << 0 << 0.5 << 1250;
        // The first decimal is 9, odd, so the delay is raised by 0.9999 * 500 = 499.95, cut to
        // 499.
        QTest::newRow("first, largest raise") << 0 << 0.9999 << 1499;
        QTest::newRow("second doubles") << 1 << 0.0 << 2000;
        QTest::newRow("third doubles again") << 2 << 0.0 << 4000;
        QTest::newRow("capped") << 3 << 0.0 << 5000;
        // Jitter comes before the cap: the fourth delay is 8000, less 0.8 * 50 % * 8000 = 3200,
        // which gives 4800. Capping first would give 5000 - 2000 = 3000.
        QTest::newRow("jitter below the cap") << 3 << 0.8 << 4800;
        // Doubling 1000 times gives a number no integer type holds, so the limit must be applied
        // before the result becomes whole milliseconds.
        QTest::newRow("many attempts stay capped") << 1000 << 0.1 << 5000;
    }
    void reconnectDelay() {
        QFETCH(int, attempt);
        QFETCH(double, random);
        QFETCH(int, expectedMs);
        // The random number is an argument, which makes the jitter repeatable here.
        QCOMPARE(Client::reconnectDelay(attempt, ClientOptions{}, random).count(), expectedMs);
    }
};

QTEST_GUILESS_MAIN(TestSocketIoPacket)
#include "tst_socketio_packet.moc"
