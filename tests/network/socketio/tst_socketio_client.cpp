// The Socket.IO client against the real socket.io server (tools/socketio-peer), killed and restarted where
// reconnection is the point.
#include "core/network/api_config.h"
#include "core/network/socketio/client.h"
#include "tests/network/socketio/socketio_peer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace socketio;
using namespace std::chrono_literals;

namespace {

// Some command strings and raw packets below spell this namespace out as "/sessions", so a change
// here must be made there too.
constexpr auto kNsp = "/sessions";
// A message cap small enough for the tests to cross it quickly.
constexpr int kCap = 64 * 1024;

// Short enough that reconnection tests take milliseconds; no jitter so delays are predictable.
ClientOptions fastOptions() {
    ClientOptions options;
    options.reconnectionDelay = 10ms;
    options.reconnectionDelayMax = 50ms;
    options.randomizationFactor = 0;
    // One attempt that runs into this 2 s limit still leaves room for another within the 5 s that
    // connectedClient() waits.
    options.connectTimeout = 2000ms;
    return options;
}

// Held through a shared_ptr, so the provider inside the client's options and the test read the
// same count, even after the options are copied.
struct AuthCounter {
    int calls = 0;
};

// The token is taken by value: a coroutine copies its parameters into its frame, so the task
// doesn't depend on the caller's string staying alive.
QCoro::Task<QJsonObject> tokenAuth(QString token) {
    co_return QJsonObject{{QStringLiteral("token"), token}};
}

// A new token at each attempt ("t1", "t2", …), to see the auth object evaluated per attempt.
AuthProvider countingAuth(std::shared_ptr<AuthCounter> counter) {
    // The count goes up before it is used, so it equals the number in the newest token: after
    // three calls it is 3 and the last token is "t3". reconnectsAfterTheServerRestarts() relies on
    // that.
    return [counter] { return tokenAuth(QStringLiteral("t%1").arg(++counter->calls)); };
}

// Text that doesn't parse gives an empty array, not an error, so a typo in a literal shows up only
// as a failed comparison.
QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(json).array();
}
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
// Sends `text` to the client as it is, as one Engine.IO message.
QJsonObject raw(const QString& text) {
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("raw")},
                       {QStringLiteral("nsp"), QString::fromLatin1(kNsp)},
                       {QStringLiteral("data"), text}};
}
// Lets the table of C strings in dropsMalformedPackets() be passed directly; an empty literal
// becomes an empty message.
QJsonObject raw(const char* text) {
    return raw(QString::fromUtf8(text));
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so no test sees the server of another. Tests that need special server switches replace _peer in
// their own body, before they make a client.
class TestSocketIoClient : public QObject {
    Q_OBJECT

    std::unique_ptr<SocketIoPeer> _peer;

    // Returns a client whose first connection is already up, or null after 5 s, which callers must
    // check. Spies that a test attaches afterwards don't count this first connection, so a later
    // "connected" in them is a reconnection or a reopening.
    std::unique_ptr<Client> connectedClient(ClientOptions options = fastOptions()) {
        auto client = std::make_unique<Client>(_peer->url(QString::fromLatin1(kNsp)), std::move(options));
        // The spy must exist before open(), or it could miss the signal.
        QSignalSpy connected(client.get(), &Client::connected);
        client->open();
        if (!connected.wait(5000))
            return nullptr;
        return client;
    }

private Q_SLOTS:
    void init() {
        _peer = std::make_unique<SocketIoPeer>();
        // A failure here makes Qt Test skip the test function, so the tests can take a running
        // peer for granted.
        QVERIFY2(_peer->start(), "the socket.io peer did not start (run scripts/setup.sh for its node_modules)");
    }
    void cleanup() { _peer.reset(); }

    void connectsWithAuth_data() {
        // The server decides from the token itself, so both words are an agreement with the peer
        // and not mere labels.
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << "good" << true;
        QTest::newRow("refused") << "refused" << false;
    }
    void connectsWithAuth() {
        QFETCH(QString, token);
        QFETCH(bool, accepted);
        ClientOptions options = fastOptions();
        options.auth = [token] { return tokenAuth(token); };
        Client client(_peer->url(QString::fromLatin1(kNsp)), options);
        QSignalSpy connected(&client, &Client::connected);
        QSignalSpy refused(&client, &Client::connectError);
        client.open();

        if (accepted) {
            QVERIFY(connected.wait());
            // The client's own signal shows only its side. The server's report proves that
            // namespace and auth object arrived unchanged and that both ends hold the same
            // connection id.
            const auto report =
                _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; });
            QVERIFY(report);
            QCOMPARE(report->value(u"nsp").toString(), QString::fromLatin1(kNsp));
            QCOMPARE(report->value(u"auth").toObject(), (QJsonObject{{QStringLiteral("token"), token}}));
            QCOMPARE(report->value(u"id").toString(), client.id());
            QVERIFY(client.isConnected());
        } else {
            QVERIFY(refused.wait());
            // The first first() picks the emission, the second its only checked argument, the
            // error object the server sent.
            const QJsonObject error = refused.first().first().toJsonValue().toObject();
            QCOMPARE(error.value(u"message").toString(), QStringLiteral("unauthorized"));
            QCOMPARE(error.value(u"data").toObject().value(u"code").toInt(), 401);
            QVERIFY(!client.isConnected());
            QVERIFY2(!client.isActive(), "a refused connection must not be retried");
            QCOMPARE(connected.size(), 0);
        }
    }

    void carriesEventsBothWays() {
        auto client = connectedClient();
        QVERIFY(client);

        // The arguments mix an object, a non-ASCII letter, a number and a trailing null, so a lost
        // type, a broken encoding or a dropped null would show in the comparison.
        client->emitEvent(QStringLiteral("board:stroke"), array(R"([{"points":[1.5,2],"color":"red"},"ح",7,null])"));
        const auto sent = _peer->waitForEvent(QStringLiteral("board:stroke"));
        QVERIFY(sent);
        QCOMPARE(sent->value(u"args").toArray(), array(R"([{"points":[1.5,2],"color":"red"},"ح",7,null])"));
        // No callback was passed to emitEvent(), so the packet must not ask for an
        // acknowledgement.
        QCOMPARE(sent->value(u"ack").toBool(), false);

        QList<QJsonArray> received;
        client->on(QStringLiteral("roster:state"), [&received](const QJsonArray& args, const AckSender& ack) {
            received.append(args);
            // Inside a lambda QVERIFY returns from the lambda alone: the test function runs on,
            // but is still marked as failed.
            QVERIFY(!ack); // no acknowledgement asked for
        });
        QVERIFY(_peer->command(
            object(R"({"cmd":"emit","nsp":"/sessions","event":"roster:state","args":[{"students":[]},2]})")));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first(), array(R"([{"students":[]},2])"));

        // The server asks for an acknowledgement and gets ours.
        client->on(QStringLiteral("ask"), [](const QJsonArray& args, const AckSender& ack) {
            QVERIFY(ack);
            // With the argument 41 the reply is ["answer",41], which the server reports back as
            // the acknowledgement's arguments.
            ack(QJsonArray{QStringLiteral("answer"), args.first()});
        });
        QVERIFY(_peer->command(object(R"({"cmd":"emit","nsp":"/sessions","event":"ask","args":[41],"ack":true})")));
        const auto ack = _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"ack"; });
        QVERIFY(ack);
        QCOMPARE(ack->value(u"error"), QJsonValue(QJsonValue::Null));
        QCOMPARE(ack->value(u"args").toArray(), array(R"(["answer",41])"));
    }

    void matchesAcknowledgementsToTheirEmits() {
        auto client = connectedClient();
        QVERIFY(client);
        // The first one is answered last: ids, not order, pair answers with emits.
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"slow","args":["slow answer"],"delayMs":150})")));
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"fast","args":["fast answer",{"n":1}]})")));

        QList<QPair<QString, AckResult>> answers;
        for (const char* event : {"slow", "fast"}) {
            // The callback runs after the loop has moved on, so it captures its own copy of the
            // name.
            const QString name = QString::fromLatin1(event);
            client->emitEvent(
                name, {},
                [&answers, name](AckResult r) {
                    answers.append({name, r});
                },
                5s);
        }
        // "slow" is emitted first but held back 150 ms, so "fast" comes in first and takes index
        // 0. If answers were paired by order, the names and arguments would be swapped.
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers[0].first, QStringLiteral("fast"));
        QCOMPARE(answers[0].second.status, AckStatus::Answered);
        QCOMPARE(answers[0].second.args, array(R"(["fast answer",{"n":1}])"));
        QCOMPARE(answers[1].first, QStringLiteral("slow"));
        QCOMPARE(answers[1].second.args, array(R"(["slow answer"])"));

        // The coroutine form, echoed by the server.
        const AckResult echoed = QCoro::waitFor(client->emitWithAck(QStringLiteral("echo"), array(R"([1,"two"])"), 5s));
        QCOMPARE(echoed.status, AckStatus::Answered);
        QCOMPARE(echoed.args, array(R"([1,"two"])"));
    }

    void timesOutAnAcknowledgementThatNeverComes() {
        auto client = connectedClient();
        QVERIFY(client);
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"silent","silent":true})")));
        // The answer takes 300 ms while the emit below allows 50 ms, so the timeout wins.
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"late","args":[1],"delayMs":300})")));

        int lateCalls = 0;
        AckResult late;
        client->emitEvent(
            QStringLiteral("late"), {}, [&](AckResult r) { ++lateCalls, late = r; }, 50ms);
        // This wait of 100 ms also covers the 50 ms of the emit before it. That is why the count
        // can be checked right afterwards without waiting again.
        const AckResult silent = QCoro::waitFor(client->emitWithAck(QStringLiteral("silent"), {}, 100ms));
        QCOMPARE(silent.status, AckStatus::TimedOut);
        QCOMPARE(lateCalls, 1);
        QCOMPARE(late.status, AckStatus::TimedOut);

        // The late answer arrives meanwhile and is dropped; the link goes on.
        QVERIFY(_peer->waitForEvent(QStringLiteral("late")));
        const AckResult echoed = QCoro::waitFor(client->emitWithAck(QStringLiteral("echo"), array("[3]"), 5s));
        QCOMPARE(echoed.args, array("[3]"));
        // A callback runs once per emit: after the timeout has used it up, nothing may call it a
        // second time.
        QCOMPARE(lateCalls, 1);
    }

    void buffersEmitsUntilConnected() {
        Client client(_peer->url(QString::fromLatin1(kNsp)), fastOptions());
        // Nothing is open yet, so all three emits are queued. The middle one asks for an answer,
        // to show that a queued emit keeps its callback as well as its place in the order.
        client.emitEvent(QStringLiteral("first"), array("[1]"));
        AckResult answer;
        client.emitEvent(
            QStringLiteral("echo"), array("[2]"), [&answer](AckResult r) { answer = r; }, 5s);
        client.emitEvent(QStringLiteral("third"), array("[3]"));
        client.open();

        QTRY_COMPARE(_peer->reports(QStringLiteral("event")).size(), 3);
        const auto events = _peer->reports(QStringLiteral("event"));
        QCOMPARE(events[0].value(u"event").toString(), QStringLiteral("first"));
        QCOMPARE(events[1].value(u"event").toString(), QStringLiteral("echo"));
        QCOMPARE(events[2].value(u"event").toString(), QStringLiteral("third"));
        // The server may report the three events before its answer has reached the client, so this
        // needs its own wait.
        QTRY_COMPARE(answer.args, array("[2]"));
    }

    void reconnectsAfterTheServerRestarts() {
        auto counter = std::make_shared<AuthCounter>();
        ClientOptions options = fastOptions();
        options.auth = countingAuth(counter);
        auto client = connectedClient(options);
        QVERIFY(client);
        // Made after the first connection, so this spy sees only the reconnection.
        QSignalSpy connected(client.get(), &Client::connected);
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        AckResult pending;
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"silent","silent":true})")));
        // The 60 s limit is far longer than the test, so only the lost link can end this
        // acknowledgement.
        client->emitEvent(
            QStringLiteral("silent"), {}, [&pending](AckResult r) { pending = r; }, 60s);
        // The server must have the event before it is killed; otherwise the emit might never have
        // left, and the test would not cover an answer that is owed.
        QVERIFY(_peer->waitForEvent(QStringLiteral("silent")));

        // The client goes on retrying the URL it was given, so the new server must listen on the
        // same port.
        const int port = _peer->port();
        _peer->kill();
        QVERIFY(disconnected.wait());
        QCOMPARE(disconnected.first().first().toString(), QStringLiteral("transport close"));
        // The old server can no longer answer.
        QCOMPARE(pending.status, AckStatus::Disconnected);
        // Emitted with no link: it has to be kept and sent once the client is back, which the last
        // check of this test confirms.
        client->emitEvent(QStringLiteral("while down"), array("[1]"));

        QVERIFY(_peer->start(port));
        QVERIFY(connected.wait(5000));
        const auto report =
            _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; });
        QVERIFY(report);
        // Evaluated again for the new attempt (failed attempts while the server was down count too).
        QVERIFY(counter->calls >= 2);
        // If one attempt failed while the server was down, the provider was called three times and
        // the new server must see "t3", not the "t1" of the first connection.
        QCOMPARE(report->value(u"auth").toObject().value(u"token").toString(),
                 QStringLiteral("t%1").arg(counter->calls));
        QVERIFY(_peer->waitForEvent(QStringLiteral("while down")));
    }

    void explicitCloseStopsReconnection() {
        auto client = connectedClient();
        QVERIFY(client);
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        QSignalSpy attempts(client.get(), &Client::reconnectAttempt);
        client->close();
        // Checked without waiting: close() emits the signal before it returns.
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().first().toString(), QStringLiteral("io client disconnect"));
        const auto report =
            _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"disconnect"; });
        QVERIFY(report);
        // The server got our DISCONNECT packet, not just a dropped link.
        QCOMPARE(report->value(u"reason").toString(), QStringLiteral("client namespace disconnect"));
        QVERIFY(!client->isActive());

        // Closing while waiting to reconnect stops the waiting as well.
        client->open();
        QVERIFY(QSignalSpy(client.get(), &Client::connected).wait());
        const int port = _peer->port();
        _peer->kill();
        // Waiting for an attempt makes sure the client is already in its retry cycle when close()
        // is called.
        QVERIFY(attempts.wait());
        client->close();
        QVERIFY(_peer->start(port));
        // A second client connects after the same short delay; by then the closed one would have too.
        auto sentinel = connectedClient();
        QVERIFY(sentinel);
        // Matched by id, because a connect report from the closed client would otherwise satisfy
        // this wait.
        QVERIFY(_peer->waitFor([&sentinel](const QJsonObject& r) {
            return r.value(u"type").toString() == u"connect" && r.value(u"id").toString() == sentinel->id();
        }));
        // The one report is the sentinel's. The first client's connections were made to the server
        // before the restart and don't count here.
        QCOMPARE(_peer->reports(QStringLiteral("connect")).size(), 1);
        QVERIFY(!client->isConnected());
    }

    void serverDisconnectStopsReconnection() {
        auto client = connectedClient();
        QVERIFY(client);
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        QVERIFY(_peer->command(object(R"({"cmd":"disconnect","nsp":"/sessions"})")));
        // The signal may already have come while the command was carried out, and
        // QSignalSpy::wait() would then miss it, so the count is polled.
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().first().toString(), QStringLiteral("io server disconnect"));
        QVERIFY(!client->isActive());
    }

    void closesWhenPingsStop() {
        // The assignment destroys the peer that init() started, and the client is made only once
        // the new one runs.
        _peer = std::make_unique<SocketIoPeer>(QStringList{QStringLiteral("--ping-interval"), QStringLiteral("150"),
                                                           QStringLiteral("--ping-timeout"), QStringLiteral("150")});
        QVERIFY(_peer->start());
        auto client = connectedClient();
        QVERIFY(client);
        QCOMPARE(client->handshake().pingInterval, 150);
        QCOMPARE(client->handshake().pingTimeout, 150);
        // Answered pings keep the link up across several intervals.
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        // A client gives up after interval plus timeout without a ping, here 300 ms. The 700 ms
        // delay is more than twice that, so the link lives only if pings are received and counted.
        QVERIFY(_peer->command(object(R"({"cmd":"answer","event":"later","args":[1],"delayMs":700})")));
        QCOMPARE(QCoro::waitFor(client->emitWithAck(QStringLiteral("later"), {}, 5s)).status, AckStatus::Answered);
        QCOMPARE(disconnected.size(), 0);

        // A paused server sends nothing but doesn't close the link, so the silence has to be
        // noticed by the client's own timer. The reason is therefore "ping timeout" and not
        // "transport close" as after kill().
        _peer->pause();
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(disconnected.first().first().toString(), QStringLiteral("ping timeout"));
        QSignalSpy connected(client.get(), &Client::connected);
        _peer->resume();
        QVERIFY(connected.wait(5000));
    }

    void dropsMalformedPackets() {
        auto client = connectedClient();
        QVERIFY(client);
        QList<QJsonArray> received;
        client->on(QStringLiteral("x"),
                   [&received](const QJsonArray& args, const AckSender&) { received.append(args); });
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        // In order: an empty message, an unknown packet type, cut-off JSON, a payload that is no
        // array, a reserved event name, an answer to an id nobody waits for, a second CONNECT, a
        // late CONNECT_ERROR, a binary event, a foreign namespace, and an id too large for 64
        // bits. Three of them name the event "x", so a wrongly accepted one would reach the
        // handler.
        const char* const garbage[] = {"",
                                       "9",
                                       "2/sessions,[",
                                       "2/sessions,{}",
                                       "2/sessions,[\"connect\"]",
                                       "3/sessions,999[1]",
                                       "0/sessions,{}",
                                       "4/sessions,{\"message\":\"late\"}",
                                       "51-/sessions,[\"x\",{\"_placeholder\":true,\"num\":0}]",
                                       "2/other,[\"x\",0]",
                                       "2/sessions,99999999999999999999[\"x\"]"};
        for (const char* text : garbage)
            QVERIFY(_peer->command(raw(text)));
        // Messages arrive in order, so once this valid packet is delivered all the bad ones have
        // been dealt with. The single entry [1] shows that none got through and that the client
        // still works.
        QVERIFY(_peer->command(raw(QStringLiteral("2/sessions,[\"x\",1]"))));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first(), array("[1]"));
        QVERIFY(client->isConnected());
        QCOMPARE(disconnected.size(), 0);
    }

    // Dropping the client from inside its own callbacks (an answer that ends a page) must be safe.
    void survivesBeingDestroyedFromItsCallbacks_data() {
        QTest::addColumn<bool>("fromAck");
        QTest::newRow("acknowledgement") << true;
        QTest::newRow("event") << false;
    }
    void survivesBeingDestroyedFromItsCallbacks() {
        QFETCH(bool, fromAck);
        auto client = connectedClient();
        QVERIFY(client);
        bool called = false;
        if (fromAck) {
            // The callback destroys the object that is calling it, so the client must not touch
            // its members after the call returns. The flag is set before reset(), because the
            // lambda and its captures may go away together with the client.
            client->emitEvent(
                QStringLiteral("echo"), array("[1]"), [&](AckResult) { called = true, client.reset(); }, 5s);
        } else {
            client->on(QStringLiteral("bye"),
                       [&](const QJsonArray&, const AckSender&) { called = true, client.reset(); });
            QVERIFY(_peer->command(object(R"({"cmd":"emit","nsp":"/sessions","event":"bye"})")));
        }
        QTRY_VERIFY(called);
        QVERIFY(!client);
        // Destroying the client must also end the connection, as seen from the server.
        QVERIFY(_peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"disconnect"; }));
    }

    // The server closes a link that carries a packet over its maxPayload, so such a packet is never sent.
    void dropsPacketsOverTheServersLimit() {
        _peer = std::make_unique<SocketIoPeer>(QStringList{QStringLiteral("--max-payload"), QStringLiteral("1000")});
        QVERIFY(_peer->start());
        auto client = connectedClient();
        QVERIFY(client);
        QCOMPARE(client->handshake().maxPayload, 1000);
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        // Fewer characters than the packet that fits, but two bytes of UTF-8 each: the limit counts bytes.
        client->emitEvent(QStringLiteral("fits"), QJsonArray{QString(900, QChar(u'a'))});
        client->emitEvent(QStringLiteral("too big"), QJsonArray{QString(500, QChar(u'ح'))});
        client->emitEvent(QStringLiteral("after"), array("[1]"));
        // "after" was emitted last and packets keep their order, so once it arrives the fate of
        // the other two is settled.
        QVERIFY(_peer->waitForEvent(QStringLiteral("after")));
        QCOMPARE(_peer->events(QStringLiteral("fits")).size(), 1);
        QVERIFY(_peer->events(QStringLiteral("too big")).isEmpty());
        QVERIFY(client->isConnected());
        QCOMPARE(disconnected.size(), 0);
    }

    // What the server sends is bounded: a message over the client's cap never reaches a handler and ends the link
    // (not held, not parsed); the client reconnects and what comes next arrives. The cap counts the whole
    // Engine.IO message, namespace and event name included.
    void capsIncomingMessages_data() {
        QTest::addColumn<int>("textBytes");
        QTest::addColumn<bool>("delivered");
        // 42/sessions,["big","…"] adds 22 bytes to the text.
        QTest::newRow("well under the cap") << 1000 << true;
        // The text plus 22 bytes gives exactly 65536, which is still allowed; the next row gives
        // 65537 and is refused. The pair pins the comparison down to the byte.
        QTest::newRow("exactly at the cap") << kCap - 22 << true;
        QTest::newRow("one byte over the cap") << kCap - 21 << false;
        QTest::newRow("far over the cap") << 16 * kCap << false;
    }
    void capsIncomingMessages() {
        QFETCH(int, textBytes);
        QFETCH(bool, delivered);
        ClientOptions options = fastOptions();
        options.maxIncomingMessageBytes = kCap;
        auto client = connectedClient(options);
        QVERIFY(client);
        QSignalSpy connected(client.get(), &Client::connected);
        QSignalSpy disconnected(client.get(), &Client::disconnected);
        // Keeps only the lengths; they can be compared with textBytes because the text has one
        // byte per character.
        QList<qsizetype> big;
        client->on(QStringLiteral("big"),
                   [&big](const QJsonArray& args, const AckSender&) { big.append(args.first().toString().size()); });
        int after = 0;
        client->on(QStringLiteral("after"), [&after](const QJsonArray&, const AckSender&) { ++after; });

        QVERIFY(_peer->command(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("emitLarge")},
                                           {QStringLiteral("nsp"), QString::fromLatin1(kNsp)},
                                           {QStringLiteral("event"), QStringLiteral("big")},
                                           {QStringLiteral("bytes"), textBytes}}));
        if (delivered) {
            QTRY_COMPARE(big, QList<qsizetype>{textBytes});
            QCOMPARE(disconnected.size(), 0);
        } else {
            // (It may all happen while the command is carried out.)
            QTRY_COMPARE(disconnected.size(), 1);
            QCOMPARE(disconnected.first().first().toString(), QStringLiteral("message too large"));
            // The client must be back before the next command, or "after" would be emitted while
            // nobody is there to receive it.
            QTRY_COMPARE(connected.size(), 1);
            QVERIFY(big.isEmpty());
        }
        QVERIFY(_peer->command(object(R"({"cmd":"emit","nsp":"/sessions","event":"after","args":[1]})")));
        QTRY_COMPARE(after, 1);
        // Checked again at the end, so a late or repeated delivery would still be caught.
        QVERIFY(big.size() <= 1);
    }

    void refusesPlainWebSocketToRemoteHosts() {
        Client client(QUrl(QStringLiteral("http://example.org/sessions")), fastOptions());
        QSignalSpy errors(&client, &Client::connectError);
        client.open();
        // The error comes from within open(), with no wait, so the refusal depends on the URL
        // alone and not on any answer from the network. It is final: the client doesn't stay
        // active to retry.
        QCOMPARE(errors.size(), 1);
        QVERIFY(!client.isActive());
    }

    void verifiesTheServerCertificate_data() {
        QTest::addColumn<bool>("trustCa");
        QTest::newRow("trusted CA") << true;
        QTest::newRow("unknown CA") << false;
    }
    void verifiesTheServerCertificate() {
        // Both rows build the same certificates and the same server; they differ only in whether
        // the client is given the CA.
        QFETCH(bool, trustCa);
        QTemporaryDir dir;
        const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        // A CA and a certificate for 127.0.0.1 signed by it.
        const char* const steps[] = {
            "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout %1/ca.key -out %1/ca.pem",
            "req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout %1/server.key -out %1/server.csr",
            "x509 -req -in %1/server.csr -CA %1/ca.pem -CAkey %1/ca.key -CAcreateserial -days 2 -extfile %1/ext.cnf "
            "-out %1/server.pem"};
        // Must be written before the steps run, since the last one reads it through -extfile.
        QFile ext(path("ext.cnf"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        // The client connects by IP address, so the certificate must list that address as an IP
        // entry for the host check to match.
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        for (const char* step : steps) {
            QProcess openssl;
            // The directory replaces each %1 before the line is split at spaces, so its path must
            // not contain a space itself.
            openssl.start(QStringLiteral("openssl"), QString::fromLatin1(step).arg(dir.path()).split(u' '));
            // Also false when the program can't be started, so a machine without openssl fails
            // here.
            QVERIFY(openssl.waitForFinished(30000));
            QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        }
        _peer = std::make_unique<SocketIoPeer>(QStringList{QStringLiteral("--tls-cert"), path("server.pem"),
                                                           QStringLiteral("--tls-key"), path("server.key")});
        QVERIFY(_peer->start());

        ClientOptions options = fastOptions();
        if (trustCa) {
            QFile ca(path("ca.pem"));
            QVERIFY(ca.open(QIODevice::ReadOnly));
            options.tls.extraCaCertificates = ApiConfig::certificatesFromPem(ca.readAll());
            // Makes sure the PEM text gave a certificate; otherwise a parsing problem would look
            // like a failed handshake further down.
            QCOMPARE(options.tls.extraCaCertificates.size(), 1);
        }
        Client client(_peer->url(QString::fromLatin1(kNsp), QStringLiteral("https")), options);
        QSignalSpy connected(&client, &Client::connected);
        QSignalSpy errors(&client, &Client::connectError);
        client.open();
        if (trustCa) {
            QVERIFY(connected.wait(5000));
        } else {
            QVERIFY(errors.wait(5000));
            QCOMPARE(connected.size(), 0);
            // The handshake broke off before any Socket.IO connection was made, so the server
            // never got to see one.
            QVERIFY(_peer->reports(QStringLiteral("connect")).isEmpty());
        }
        client.close();
    }
};

// The tests need an event loop but no GUI, so this main creates a QCoreApplication. The include
// below is needed because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestSocketIoClient)
#include "tst_socketio_client.moc"
