// The classroom channel against the real socket.io server: join and speaker answers, the emitted payloads,
// the listeners' payload rules, and re-joining after the server restarts.
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/socket_service.h"
#include "core/network/socketio/one_shot.h"
#include "core/services/secure_storage_service.h"
#include "engine/channel_names.h"
#include "tests/network/socketio/socketio_peer.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_secure_storage.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Action = std::function<void(SocketService& service)>;

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(json).array();
}
// Uses the service's own text form, whose rules textAndIntegerForms checks, so expected strings
// can be written as compact JSON.
QString compact(const QJsonValue& v) {
    return SocketService::textForm(v);
}

// Has nothing to wait for, so the token is there as soon as the task is awaited. Taking it by
// value keeps it in the coroutine, independent of later changes to the test's field.
QCoro::Task<std::optional<QString>> giveToken(std::optional<QString> token) {
    co_return token;
}

// A token read that answers only when the test releases it.
QCoro::Task<std::optional<QString>> heldToken(socketio::OneShot<std::optional<QString>> release) {
    // The test keeps another copy of the same OneShot; calling set() on that copy lets this
    // coroutine go on, so the test picks the moment the answer arrives.
    co_return co_await release;
}

// How the renewal a refused sign-in asks for turns out.
enum class Renewal { newToken, stillRefused, sessionEnded, fails };

// (No QStringLiteral inside coroutine bodies: g++ 12 miscompiles it.)
const QString kRenewedToken = QStringLiteral("access-2");
// The restarted servers in these tests admit "access-2" only, so this renewed token is turned down
// again.
const QString kRefusedToken = QStringLiteral("access-3");

// Stands in for the REST client's token renewal and, like it, changes the stored token that later
// reads return. An ended session clears it and yields nothing. A failure throws, which reaches
// whoever awaits the task and leaves the stored token as it was.
QCoro::Task<std::optional<QString>> renewal(Renewal outcome, std::optional<QString>* stored) {
    switch (outcome) {
    case Renewal::newToken:
        *stored = kRenewedToken;
        break;
    case Renewal::stillRefused:
        *stored = kRefusedToken;
        break;
    case Renewal::sessionEnded:
        stored->reset();
        co_return std::nullopt;
    case Renewal::fails:
        throw std::runtime_error("the platform could not be reached");
    }
    // A copy: QCoro moves from a non-const lvalue that is co_returned.
    const std::optional<QString> renewed = *stored;
    co_return renewed;
}

// Short limits keep the time-out rows quick. The 300ms must stay well below the 800ms after which
// one answersJoin row replies, or that row would no longer test a late answer.
SocketServiceTiming fastTiming() {
    SocketServiceTiming timing;
    timing.joinTimeout = 300ms;
    timing.speakerTimeout = 300ms;
    timing.client.reconnectionDelay = 10ms;
    timing.client.reconnectionDelayMax = 50ms;
    // No random spread, so the reconnection delays stay predictable between 10ms and 50ms.
    timing.client.randomizationFactor = 0;
    return timing;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these types in data rows. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Renewal)

class TestSocketService : public QObject {
    Q_OBJECT

    std::unique_ptr<SocketIoPeer> _peer;
    // Declared after the peer and therefore destroyed before it, the same order cleanup() uses.
    std::unique_ptr<SocketService> _service;
    // What the token reader returns at the time it is called; no value means that nobody is signed
    // in.
    std::optional<QString> _token = QStringLiteral("access-1");
    int _tokenReads = 0;
    Renewal _renewal = Renewal::newToken;
    int _renewals = 0;
    // Set: the next token read, or renewal, waits for it.
    std::optional<socketio::OneShot<std::optional<QString>>> _heldRead;
    // While this is set, the renewal skips renewal() and so does not touch _token. A test that
    // needs the new token stored has to assign it itself.
    std::optional<socketio::OneShot<std::optional<QString>>> _heldRenewal;

    // Both callbacks read the test's fields when they are called, not when the service is made. A
    // test can therefore change _token or _renewal between two connections without building a new
    // service.
    std::unique_ptr<SocketService> makeService() {
        QUrl origin = _peer->url();
        return std::make_unique<SocketService>(
            [this] {
                ++_tokenReads;
                // The exchange empties the field before the held task is returned, so one read
                // waits and the next gets _token again.
                if (_heldRead)
                    return heldToken(*std::exchange(_heldRead, std::nullopt));
                return giveToken(_token);
            },
            [this] {
                ++_renewals;
                if (_heldRenewal)
                    return heldToken(*std::exchange(_heldRenewal, std::nullopt));
                return renewal(_renewal, &_token);
            },
            origin, net::TlsSettings{}, fastTiming());
    }

    static bool isConnect(const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; }
    static bool isRefusal(const QJsonObject& r) { return r.value(u"type").toString() == u"refused"; }

    // Connects with a re-join that joins session "s-42" again, and joins it once.
    bool connectAndJoin(int* rejoins) {
        // The answer is scripted before connecting, so that the very first join is already
        // acknowledged with joined true.
        if (!script(R"({"cmd":"answer","event":"session:join","args":[{"joined":true}]})"))
            return false;
        // Only counts and asks for the join; the task is not awaited, and tests see the result as
        // a session:join event at the server.
        if (!connectService([this, rejoins] {
                ++*rejoins;
                _service->joinSession(QStringLiteral("s-42"));
            }))
            return false;
        // Compared with a JSON true, so a missing field or the text "true" does not count as
        // joined.
        return QCoro::waitFor(_service->joinSession(QStringLiteral("s-42"))).value(u"joined") == QJsonValue(true);
    }

    // Kills the server and starts it again on the same port, admitting only `tokens`.
    bool restartAdmitting(const QString& tokens) {
        // The service keeps dialling the address it was made with, so the new server has to listen
        // on the same port.
        const int port = _peer->port();
        _peer->kill();
        // The client must notice the loss first. Otherwise isConnected() could still speak of the
        // old link while the new server is already up. start() then clears the reports, so what
        // tests read afterwards comes from the new run.
        if (!QTest::qWaitFor([this] { return !_service->isConnected(); }, 5000))
            return false;
        _peer->setOptions({QStringLiteral("--tokens"), tokens});
        return _peer->start(port);
    }

    // The task of connect() can finish before there is a connection, as it does while a token read
    // is held, so the state is polled for up to five seconds.
    bool connectService(std::function<void()> onReconnect = {}) {
        QCoro::waitFor(_service->connect(std::move(onReconnect)));
        return QTest::qWaitFor([this] { return _service->isConnected(); }, 5000);
    }

    bool script(const char* json) { return _peer->command(object(json)); }

private Q_SLOTS:
    // QtTest calls this before every test and every data row, so each gets a new server, a new
    // service and counters at zero.
    void init() {
        _peer = std::make_unique<SocketIoPeer>();
        QVERIFY2(_peer->start(), "the socket.io peer did not start (run scripts/setup.sh for its node_modules)");
        _token = QStringLiteral("access-1");
        _tokenReads = 0;
        _renewal = Renewal::newToken;
        _renewals = 0;
        _heldRead.reset();
        _heldRenewal.reset();
        _service = makeService();
    }
    void cleanup() {
        // The service goes first, while its server still runs; the other way round it would see a
        // lost link and begin to reconnect.
        _service.reset();
        _peer.reset();
    }

    void connectsToSessionsWithTheStoredToken() {
        QVERIFY(connectService());
        auto report = _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; });
        QVERIFY(report);
        QCOMPARE(report->value(u"nsp").toString(), QStringLiteral("/sessions"));
        QCOMPARE(report->value(u"auth").toObject(), object(R"({"token":"access-1"})"));
        QCOMPARE(_tokenReads, 1);

        // Connecting again while connected does nothing.
        QCoro::waitFor(_service->connect({}));
        // An unchanged count shows that the second connect stopped before it even read the token.
        QCOMPARE(_tokenReads, 1);

        // A later connect reads the token afresh; no stored session sends a null token.
        _service->disconnect();
        // Without this the wait below would find the report of the first connection and its old
        // token.
        _peer->clearReports();
        _token.reset();
        QVERIFY(connectService());
        report = _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; });
        QVERIFY(report);
        // The field is present with a JSON null, not left out.
        QCOMPARE(report->value(u"auth").toObject(), object(R"({"token":null})"));
    }

    // The application's wiring: origin of the API base URL, token from the stored session at connect time.
    void readsTheTokenFromSecureStorage_data() {
        QTest::addColumn<QString>("record"); // stored under auth_session_v1; empty: nothing stored
        QTest::addColumn<QJsonObject>("auth");
        QTest::newRow("signed in") << R"({"accessToken":"stored-access","refreshToken":"r"})"
                                   << object(R"({"token":"stored-access"})");
        QTest::newRow("signed out") << "{}" << object(R"({"token":null})");
        QTest::newRow("nothing stored") << "" << object(R"({"token":null})");
        // Valid JSON of the wrong shape must be treated like no session, not stop the connection.
        QTest::newRow("unreadable record") << "[1]" << object(R"({"token":null})");
    }
    void readsTheTokenFromSecureStorage() {
        QFETCH(QString, record);
        QFETCH(QJsonObject, auth);
        auto engine = makeTestEngine();
        FakeSecureStorage keychain(*engine);
        if (!record.isEmpty())
            keychain.values.insert(QString::fromLatin1(SecureStorageService::kSessionKey), record);
        SecureStorageService storage(engine->methodChannel(engine::channels::secureStorage));
        // The base URL has the path /api/v1 while the server must see the namespace /sessions, so
        // the service has to take the origin alone and drop the path.
        ApiClient api(ApiConfig::fromSettings(_peer->url().toString() + u"/api/v1"), storage);
        _service = std::make_unique<SocketService>(storage, api, fastTiming());

        QVERIFY(connectService());
        const auto report =
            _peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"connect"; });
        QVERIFY(report);
        QCOMPARE(report->value(u"nsp").toString(), QStringLiteral("/sessions"));
        QCOMPARE(report->value(u"auth").toObject(), auth);
        // This service was made from the local storage and API client, which are gone by the time
        // cleanup() runs, so it has to end here.
        _service.reset();
    }

    void answersJoin_data() {
        QTest::addColumn<QByteArray>("script"); // how the server acknowledges session:join
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("joined") << QByteArray(R"({"args":[{"joined":true,"board":{"mode":"pdf","page":2}}]})")
                                << object(R"({"joined":true,"board":{"mode":"pdf","page":2}})");
        QTest::newRow("room full") << QByteArray(R"({"args":[{"joined":false,"reason":"ROOM_FULL","capacity":30}]})")
                                   << object(R"({"joined":false,"reason":"ROOM_FULL","capacity":30})");
        QTest::newRow("bare text") << QByteArray(R"({"args":["joined"]})")
                                   << object(R"({"joined":false,"reason":"BAD_RESPONSE"})");
        QTest::newRow("no value") << QByteArray(R"({"args":[]})")
                                  << object(R"({"joined":false,"reason":"BAD_RESPONSE"})");
        // A list around a valid answer is not unwrapped: anything but an object as the first
        // argument gives BAD_RESPONSE.
        QTest::newRow("list") << QByteArray(R"({"args":[[{"joined":true}]]})")
                              << object(R"({"joined":false,"reason":"BAD_RESPONSE"})");
        QTest::newRow("never") << QByteArray(R"({"silent":true})") << object(R"({"joined":false,"reason":"TIMEOUT"})");
        // The answer is valid but comes after 800ms, when the 300ms limit has already settled the
        // join as TIMEOUT.
        QTest::newRow("after the time-out") << QByteArray(R"({"args":[{"joined":true}],"delayMs":800})")
                                            << object(R"({"joined":false,"reason":"TIMEOUT"})");
    }
    void answersJoin() {
        QFETCH(QByteArray, script);
        QFETCH(QJsonObject, expected);
        // The row holds just the acknowledgement; the command and event names are added here to
        // make it a full command for the peer.
        QJsonObject command = QJsonDocument::fromJson(script).object();
        command.insert(QStringLiteral("cmd"), QStringLiteral("answer"));
        command.insert(QStringLiteral("event"), QStringLiteral("session:join"));
        QVERIFY(_peer->command(command));
        QVERIFY(connectService());

        QCOMPARE(QCoro::waitFor(_service->joinSession(QStringLiteral("s-7"))), expected);
        const auto sent = _peer->waitForEvent(QStringLiteral("session:join"));
        QVERIFY(sent);
        QCOMPARE(sent->value(u"args").toArray(), array(R"([{"sessionId":"s-7"}])"));
        // The server saw a request for an acknowledgement, without which it could not answer the
        // join.
        QVERIFY(sent->value(u"ack").toBool());
    }

    void joinWithoutSocketAnswersAtOnce() {
        auto join = _service->joinSession(QStringLiteral("s"));
        // Ready before any event loop has run, so the refusal cannot have come from the 300ms
        // time-out.
        QVERIFY(join.isReady());
        QCOMPARE(QCoro::waitFor(std::move(join)), object(R"({"joined":false,"reason":"NOT_CONNECTED"})"));
    }

    void answersSpeakerCommands_data() {
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject ok = object(R"({"ok":true})");
        // For unusable and late answers the service supplies its own Arabic reasons. A reason sent
        // by the server, as in the "refused" rows, is handed on unchanged.
        const QJsonObject bad{{QStringLiteral("ok"), false},
                              {QStringLiteral("reason"), QStringLiteral("استجابة غير صالحة")}};
        const QJsonObject late{{QStringLiteral("ok"), false},
                               {QStringLiteral("reason"), QStringLiteral("انتهت مهلة تأكيد صلاحيات البث")}};
        const QJsonObject refused = object(R"({"ok":false,"reason":"not your student"})");
        QTest::newRow("grant ok") << true << QByteArray(R"({"args":[{"ok":true}]})") << ok;
        QTest::newRow("grant refused") << true << QByteArray(R"({"args":[{"ok":false,"reason":"not your student"}]})")
                                       << refused;
        QTest::newRow("grant bare text") << true << QByteArray(R"({"args":["ok"]})") << bad;
        QTest::newRow("grant never") << true << QByteArray(R"({"silent":true})") << late;
        QTest::newRow("revoke ok") << false << QByteArray(R"({"args":[{"ok":true}]})") << ok;
        QTest::newRow("revoke number") << false << QByteArray(R"({"args":[1]})") << bad;
        QTest::newRow("revoke never") << false << QByteArray(R"({"silent":true})") << late;
    }
    void answersSpeakerCommands() {
        QFETCH(bool, grant);
        QFETCH(QByteArray, script);
        QFETCH(QJsonObject, expected);
        const QString event = grant ? QStringLiteral("speaker:grant") : QStringLiteral("speaker:revoke");
        QJsonObject command = QJsonDocument::fromJson(script).object();
        command.insert(QStringLiteral("cmd"), QStringLiteral("answer"));
        command.insert(QStringLiteral("event"), event);
        QVERIFY(_peer->command(command));
        QVERIFY(connectService());

        // Camera granted, microphone not: the payload must not swap them.
        auto answer = grant ? _service->grantSpeaker(QStringLiteral("s-1"), QStringLiteral("u-9"), true, false)
                            : _service->revokeSpeaker(QStringLiteral("s-1"), QStringLiteral("u-9"));
        QCOMPARE(QCoro::waitFor(std::move(answer)), expected);
        const auto sent = _peer->waitForEvent(event);
        QVERIFY(sent);
        // grantSpeaker() takes the camera flag before the microphone flag, so true, false has to
        // arrive as cam true and mic false. A revocation carries neither flag.
        QCOMPARE(sent->value(u"args").toArray().first().toObject(),
                 grant ? object(R"({"sessionId":"s-1","studentUserId":"u-9","mic":false,"cam":true})")
                       : object(R"({"sessionId":"s-1","studentUserId":"u-9"})"));
    }

    void speakerCommandsNeedAConnection() {
        const QJsonObject expected{{QStringLiteral("ok"), false},
                                   {QStringLiteral("reason"), QStringLiteral("الاتصال بالحصة غير متاح")}};
        auto grant = _service->grantSpeaker(QStringLiteral("s"), QStringLiteral("u"), true, true);
        QVERIFY(grant.isReady());
        QCOMPARE(QCoro::waitFor(std::move(grant)), expected);

        // A socket that exists but is not connected yet answers the same, at once.
        _peer->kill();
        // With the server gone connect() still returns and leaves a socket that cannot connect,
        // the second way of not being connected.
        QCoro::waitFor(_service->connect({}));
        auto revoke = _service->revokeSpeaker(QStringLiteral("s"), QStringLiteral("u"));
        // The command must be refused immediately, neither queued for a later connection nor left
        // to run into its time-out.
        QVERIFY(revoke.isReady());
        QCOMPARE(QCoro::waitFor(std::move(revoke)), expected);
    }

    void emitsPayloads_data() {
        // The call itself is part of the row, so one test body serves methods with different
        // parameters.
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("strokes")
            << Action([](SocketService& s) {
                   s.sendBoardStrokes(QStringLiteral("s"),
                                      {object(R"({"points":[[1,2],[3.5,4]],"color":"black","width":3})")});
               })
            << "board:stroke"
            << object(R"({"sessionId":"s","strokes":[{"points":[[1,2],[3.5,4]],"color":"black","width":3}]})");
        QTest::newRow("clear") << Action([](SocketService& s) { s.sendBoardClear(QStringLiteral("s")); })
                               << "board:clear" << object(R"({"sessionId":"s"})");
        QTest::newRow("mode") << Action([](SocketService& s) {
            s.sendBoardMode(QStringLiteral("s"), QStringLiteral("pdf"));
        }) << "board:mode" << object(R"({"sessionId":"s","mode":"pdf"})");
        QTest::newRow("pdf") << Action([](SocketService& s) {
            s.sendBoardPdf(QStringLiteral("s"), QStringLiteral("f-1"), QStringLiteral("درس.pdf"));
        }) << "board:pdf" << object(R"({"sessionId":"s","fileId":"f-1","name":"درس.pdf"})");
        QTest::newRow("page") << Action([](SocketService& s) { s.sendBoardPage(QStringLiteral("s"), 4); })
                              << "board:page" << object(R"({"sessionId":"s","page":4})");
        QTest::newRow("raise hand") << Action([](SocketService& s) { s.raiseHand(QStringLiteral("s")); })
                                    << "hand:raise" << object(R"({"sessionId":"s"})");
        QTest::newRow("lower hand") << Action([](SocketService& s) { s.lowerHand(QStringLiteral("s")); })
                                    << "hand:lower" << object(R"({"sessionId":"s"})");
        // Here too the camera comes first: true, false must give camOn true and micOn false. Equal
        // flags would hide a swap.
        QTest::newRow("media state") << Action([](SocketService& s) {
            s.broadcastMediaState(QStringLiteral("s"), true, false);
        }) << "media:state" << object(R"({"sessionId":"s","micOn":false,"camOn":true})");
    }
    void emitsPayloads() {
        QFETCH(Action, action);
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        // Made before the connection is up: queued and sent once connected.
        QCoro::waitFor(_service->connect({}));
        // There is no wait for the connection between connect() and this call; waiting would leave
        // the queueing untested.
        action(*_service);
        const auto sent = _peer->waitForEvent(event);
        QVERIFY(sent);
        QCOMPARE(sent->value(u"args").toArray(), QJsonArray{payload});
        // These events go out without asking for an acknowledgement, unlike session:join and the
        // speaker commands.
        QVERIFY(!sent->value(u"ack").toBool());
    }

    void handsPayloadsToListeners_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArray>("args"); // what the server emits
        // The text starts with the name of the listener that was called, followed by its values.
        // Objects appear with sorted keys, as QJsonObject keeps them, so "count" stands before
        // "subject" in the violation row.
        QTest::addColumn<QString>("handed");  // what the listener got; empty: dropped
        QTest::newRow("roster") << "roster:state" << QByteArray(R"([{"students":[{"userId":"u1","handRaised":true}]}])")
                                << R"(roster [{"handRaised":true,"userId":"u1"}])";
        QTest::newRow("roster without students") << "roster:state" << QByteArray("[{}]") << "roster []";
        QTest::newRow("roster payload not an object") << "roster:state" << QByteArray(R"(["x"])") << "roster []";
        // One entry that is not an object drops the whole event, so the listener does not get a
        // shortened list. A missing list or a payload of the wrong type, as in the two rows above,
        // is handed over as an empty list.
        QTest::newRow("roster with a non-object") << "roster:state" << QByteArray(R"([{"students":[{},2]}])") << "";
        QTest::newRow("granted") << "speaker:granted" << QByteArray(R"([{"mic":true,"cam":false}])")
                                 << "granted true false";
        // Only a JSON true grants a device; the text "true" and the number 1 both count as false.
        QTest::newRow("granted as text") << "speaker:granted" << QByteArray(R"([{"mic":"true","cam":1}])")
                                         << "granted false false";
        QTest::newRow("revoked") << "speaker:revoked" << QByteArray("[]") << "revoked";
        QTest::newRow("snapshot") << "board:snapshot" << QByteArray(R"([{"mode":"whiteboard","page":1,"strokes":[]}])")
                                  << R"(snapshot {"mode":"whiteboard","page":1,"strokes":[]})";
        QTest::newRow("strokes") << "board:stroke" << QByteArray(R"([{"strokes":[{"color":"white"}]}])")
                                 << R"(strokes [{"color":"white"}])";
        QTest::newRow("strokes absent") << "board:stroke" << QByteArray("[{}]") << "strokes []";
        QTest::newRow("strokes with a non-object") << "board:stroke" << QByteArray(R"([{"strokes":["x"]}])") << "";
        QTest::newRow("clear") << "board:clear" << QByteArray("[]") << "clear";
        QTest::newRow("mode") << "board:mode" << QByteArray(R"([{"mode":"camera"}])") << "mode camera";
        // The mode is handed over in text form, so the number 3 becomes "3" and an absent mode
        // becomes "null".
        QTest::newRow("mode number") << "board:mode" << QByteArray(R"([{"mode":3}])") << "mode 3";
        QTest::newRow("mode absent") << "board:mode" << QByteArray("[{}]") << "mode null";
        QTest::newRow("pdf") << "board:pdf" << QByteArray(R"([{"pdf":{"fileId":"f1","name":"a.pdf"},"page":3}])")
                             << "pdf f1 a.pdf 3";
        // Missing details do not drop the event as long as "pdf" is an object: the id 12 becomes
        // text, the absent name becomes "null" and the page falls back to 1.
        QTest::newRow("pdf without name or page")
            << "board:pdf" << QByteArray(R"([{"pdf":{"fileId":12}}])") << "pdf 12 null 1";
        QTest::newRow("pdf missing") << "board:pdf" << QByteArray(R"([{"page":2}])") << "";
        QTest::newRow("pdf not an object") << "board:pdf" << QByteArray(R"([{"pdf":"f1"}])") << "";
        // A fraction is cut, not rounded, so 3.7 gives page 3. The next two rows cover the
        // fallback to page 1 and a number sent as text.
        QTest::newRow("page cut") << "board:page" << QByteArray(R"([{"page":3.7}])") << "page 3";
        QTest::newRow("page absent") << "board:page" << QByteArray("[{}]") << "page 1";
        QTest::newRow("page as text") << "board:page" << QByteArray(R"([{"page":"5"}])") << "page 5";
        QTest::newRow("ended") << "session:ended" << QByteArray(R"([{"reason":"teacher"}])")
                               << R"(ended {"reason":"teacher"})";
        // This listener takes any JSON value, so an event without arguments still reaches it and
        // prints as null.
        QTest::newRow("ended without payload") << "session:ended" << QByteArray("[]") << "ended null";
        QTest::newRow("violation") << "session:violation" << QByteArray(R"([{"subject":"math","count":2}])")
                                   << R"(violation {"count":2,"subject":"math"})";
    }
    void handsPayloadsToListeners() {
        QFETCH(QString, event);
        QFETCH(QByteArray, args);
        QFETCH(QString, handed);
        // Listeners need an existing socket; one registered without it is dropped, as
        // dropsEverythingAfterDisconnect checks.
        QVERIFY(connectService());
        QStringList got;
        const auto objects = [](const QList<QJsonObject>& list) {
            QJsonArray array;
            for (const auto& o : list)
                array.append(o);
            return compact(array);
        };
        // Every listener is registered for every row and writes its own prefix, so an event that
        // reaches the wrong one shows up in the comparison.
        _service->onRoster([&](QList<QJsonObject> students) { got << u"roster " + objects(students); });
        _service->onSpeakerGranted([&](bool mic, bool cam) {
            got << u"granted " + compact(QJsonValue(mic)) + u' ' + compact(QJsonValue(cam));
        });
        _service->onSpeakerRevoked([&] { got << QStringLiteral("revoked"); });
        _service->onBoardSnapshot([&](QJsonObject board) { got << u"snapshot " + compact(board); });
        _service->onBoardStrokes([&](QList<QJsonObject> strokes) { got << u"strokes " + objects(strokes); });
        _service->onBoardClear([&] { got << QStringLiteral("clear"); });
        _service->onBoardMode([&](QString mode) { got << u"mode " + mode; });
        _service->onBoardPdf([&](QString fileId, QString name, int page) {
            got << u"pdf " + fileId + u' ' + name + u' ' + QString::number(page);
        });
        _service->onBoardPage([&](int page) { got << u"page " + QString::number(page); });
        _service->onSessionEnded([&](QJsonValue payload) { got << u"ended " + compact(payload); });
        _service->onViolation([&](QJsonObject payload) { got << u"violation " + compact(payload); });

        QJsonObject command{{QStringLiteral("cmd"), QStringLiteral("emit")},
                            {QStringLiteral("nsp"), QStringLiteral("/sessions")},
                            {QStringLiteral("event"), event},
                            {QStringLiteral("args"), QJsonDocument::fromJson(args).array()}};
        // This confirms that the server has carried out the emit, not that the client has received
        // it, hence the marker event that follows.
        QVERIFY(_peer->command(command));
        // Events arrive in order: once this one is handed over, the one before it has been dealt with.
        command.insert(QStringLiteral("event"), QStringLiteral("board:page"));
        command.insert(QStringLiteral("args"), array(R"([{"page":99}])"));
        QVERIFY(_peer->command(command));
        QTRY_VERIFY(got.contains(QStringLiteral("page 99")));
        // No row uses page 99, so removing the marker cannot hide a result, not even in the
        // board:page rows, which expect 3, 1 and 5.
        got.removeAll(QStringLiteral("page 99"));
        // The whole list is compared, so an event handed over twice fails, and so does a dropped
        // one that reached a listener after all.
        QCOMPARE(got, handed.isEmpty() ? QStringList{} : QStringList{handed});
    }

    void rejoinsAfterTheServerRestarts() {
        int rejoins = 0;
        QVERIFY(connectAndJoin(&rejoins));
        QVERIFY(_service->connectedOnce());
        // The first connection must not run the callback, or the class would be joined twice at
        // the start.
        QCOMPARE(rejoins, 0);
        QCOMPARE(_peer->events(QStringLiteral("session:join")).size(), 1);

        const int port = _peer->port();
        _peer->kill();
        QTRY_VERIFY(!_service->isConnected());
        // Starting clears the reports, so the join awaited next can only come from the new
        // connection.
        QVERIFY(_peer->start(port));
        const auto rejoin = _peer->waitForEvent(QStringLiteral("session:join"));
        QVERIFY(rejoin);
        QCOMPARE(rejoin->value(u"args").toArray(), array(R"([{"sessionId":"s-42"}])"));
        QCOMPARE(rejoins, 1);
        // The new server accepts the token as it is, and without a refusal there is no reason to
        // renew.
        QCOMPARE(_renewals, 0);
    }

    // Access tokens live a quarter of an hour: a reconnection signs in with the token stored at that moment,
    // which the REST client may have renewed meanwhile.
    void reconnectsWithTheTokenStoredNow() {
        int rejoins = 0;
        QVERIFY(connectAndJoin(&rejoins));
        // Only the stored value changes and the service is not told; it has to read the token
        // again when it reconnects.
        _token = QStringLiteral("access-2");
        QVERIFY(restartAdmitting(QStringLiteral("access-2")));
        const auto rejoin = _peer->waitForEvent(QStringLiteral("session:join"));
        QVERIFY(rejoin);
        QCOMPARE(_peer->reports(QStringLiteral("connect")).last().value(u"auth").toObject(),
                 object(R"({"token":"access-2"})"));
        // One refused attempt with the old token would also end in a connection, so the absence of
        // refusals is checked separately.
        QVERIFY(_peer->reports(QStringLiteral("refused")).isEmpty());
        QCOMPARE(rejoins, 1);
        QCOMPARE(_renewals, 0);
    }

    // The stored token itself has expired while the link was down: the server refuses it, the token is
    // renewed once, and the channel comes back; or, when that does not help, the listeners hear it is down.
    void refusedSignInRenewsTheTokenOnce_data() {
        QTest::addColumn<Renewal>("outcome");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("renewed") << Renewal::newToken << true;
        QTest::newRow("renewed token refused too") << Renewal::stillRefused << false;
        QTest::newRow("session ended") << Renewal::sessionEnded << false;
        QTest::newRow("renewal failed") << Renewal::fails << false;
    }
    void refusedSignInRenewsTheTokenOnce() {
        QFETCH(Renewal, outcome);
        QFETCH(bool, comesBack);
        _renewal = outcome;
        QSignalSpy down(_service.get(), &SocketService::channelDown);
        int rejoins = 0;
        QVERIFY(connectAndJoin(&rejoins));
        // The service still reads "access-1", which the restarted server does not admit, so its
        // first attempt is bound to be refused.
        QVERIFY(restartAdmitting(QStringLiteral("access-2")));

        const auto refused = _peer->waitFor(isRefusal);
        QVERIFY(refused);
        // The refusal must belong to the old token; otherwise the renewal would have come before
        // it.
        QCOMPARE(refused->value(u"auth").toObject(), object(R"({"token":"access-1"})"));
        if (comesBack) {
            const auto rejoin = _peer->waitForEvent(QStringLiteral("session:join"));
            QVERIFY(rejoin);
            QCOMPARE(rejoin->value(u"args").toArray(), array(R"([{"sessionId":"s-42"}])"));
            QCOMPARE(_peer->reports(QStringLiteral("connect")).last().value(u"auth").toObject(),
                     object(R"({"token":"access-2"})"));
            QCOMPARE(rejoins, 1);
            QVERIFY(_service->isConnected());
            QCOMPARE(down.size(), 0);
        } else {
            // Exactly one signal tells the listeners that the channel has been given up.
            QTRY_COMPARE(down.size(), 1);
            QVERIFY(!_service->isConnected());
            QCOMPARE(rejoins, 0);
            // The restart cleared the earlier reports, so an empty list means that the new server
            // accepted no connection.
            QVERIFY(_peer->reports(QStringLiteral("connect")).isEmpty());
        }
        // Holds for every row. With stillRefused, "access-3" is turned down as well, and that
        // second refusal must not start another renewal, or the two sides could go on without end.
        QCOMPARE(_renewals, 1);
        // A later connect starts afresh, renewal included.
        if (!comesBack) {
            // After the failed rows the stored token is "access-3", missing or still "access-1",
            // so one that the server admits has to be put in place.
            _token = QStringLiteral("access-2");
            QVERIFY(connectService());
        }
    }

    // Leaving the class while the token is still being read: nothing connects afterwards.
    void leavingWhileConnectingConnectsNothing() {
        socketio::OneShot<std::optional<QString>> release;
        // The member gets a copy that shares its state with the local one, so the test can release
        // the read after the service has taken the member's copy.
        _heldRead = release;
        QCoro::waitFor(_service->connect({}));
        // Leaving before the read has begun would test a different case, so the test waits until
        // it is under way.
        QTRY_COMPARE(_tokenReads, 1);
        _service->disconnect();
        QVERIFY(!_service->hasSocket());
        // The token arrives for an attempt that was given up. If the service still acted on it,
        // the server would see a connection with "access-1".
        release.set(QStringLiteral("access-1"));

        // A fresh connect is the only one the server sees.
        _token = QStringLiteral("access-2");
        QVERIFY(connectService());
        QVERIFY(_peer->waitFor(isConnect));
        const auto connects = _peer->reports(QStringLiteral("connect"));
        // The two attempts carry different tokens, so the count and the token together show that
        // the abandoned one never reached the server.
        QCOMPARE(connects.size(), 1);
        QCOMPARE(connects.first().value(u"auth").toObject(), object(R"({"token":"access-2"})"));
    }

    // Leaving while a refused sign-in is being renewed: the renewal's end neither reconnects nor reports.
    void leavingDuringTheRenewalEndsIt() {
        QSignalSpy down(_service.get(), &SocketService::channelDown);
        int rejoins = 0;
        QVERIFY(connectAndJoin(&rejoins));
        socketio::OneShot<std::optional<QString>> release;
        _heldRenewal = release;
        QVERIFY(restartAdmitting(QStringLiteral("access-2")));
        // From here on the refusal has been handled and the renewal is pending, which is the
        // moment the test wants to leave at.
        QTRY_COMPARE(_renewals, 1);
        _service->disconnect();
        QVERIFY(!_service->hasSocket());
        // The held renewal does not store anything, so the token for the later connect is set by
        // hand.
        _token = QStringLiteral("access-2");
        release.set(QStringLiteral("access-2"));
        QCOMPARE(down.size(), 0);
        QVERIFY(connectService());
        // Counted since the restart: one connection from connectService() and none from the
        // renewal that was released late.
        QCOMPARE(_peer->reports(QStringLiteral("connect")).size(), 1);
        // The earlier connect's callback must not survive disconnect(); connecting again on
        // purpose is not a reconnection.
        QCOMPARE(rejoins, 0);
    }

    void dropsEverythingAfterDisconnect() {
        QVERIFY(connectService());
        _service->disconnect();
        // Leaving also forgets that there ever was a connection, so the next one counts as a first
        // one again.
        QVERIFY(!_service->connectedOnce());
        QVERIFY(_peer->waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"disconnect"; }));

        _service->raiseHand(QStringLiteral("s"));
        // Registered without a socket, so it must be dropped; if it were ever called, the test
        // would fail.
        _service->onBoardClear([] { QFAIL("no socket, no listener"); });
        QCOMPARE(QCoro::waitFor(_service->joinSession(QStringLiteral("s"))).value(u"reason").toString(),
                 QStringLiteral("NOT_CONNECTED"));
        // The raised hand was dropped, not queued for a later connection.
        QVERIFY(connectService());
        // Sent as a marker: events arrive in order, so a raised hand kept in a queue would have
        // reached the server before this one.
        _service->lowerHand(QStringLiteral("s"));
        QVERIFY(_peer->waitForEvent(QStringLiteral("hand:lower")));
        QVERIFY(_peer->events(QStringLiteral("hand:raise")).isEmpty());
    }

    void textAndIntegerForms_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        // The integer column is the result with a fallback of 1, so text that is not a number,
        // null and an absent value all give 1.
        QTest::newRow("text") << QByteArray(R"("pdf")") << "pdf" << 1;
        QTest::newRow("integer") << QByteArray("3") << "3" << 3;
        QTest::newRow("fraction") << QByteArray("3.7") << "3.7" << 3;
        // Cut towards zero: -2.5 gives -2, where rounding down would give -3.
        QTest::newRow("negative fraction") << QByteArray("-2.5") << "-2.5" << -2;
        // Spaces around the number are ignored for the integer but kept in the text form.
        QTest::newRow("numeric text") << QByteArray(R"(" 6 ")") << " 6 " << 6;
        // Far beyond the range of int, so the result is held at the largest int and does not
        // overflow.
        QTest::newRow("huge") << QByteArray("1e300") << "1e+300" << 2147483647;
        QTest::newRow("bool") << QByteArray("true") << "true" << 1;
        QTest::newRow("null") << QByteArray("null") << "null" << 1;
        QTest::newRow("absent") << QByteArray() << "null" << 1;
    }
    void textAndIntegerForms() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(int, integer);
        // Wrapped in a list because a JSON document is read as an object or array, not as a bare
        // value. The empty row becomes Undefined, which is what looking up a missing field
        // returns.
        const QJsonValue v = value.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                             : QJsonDocument::fromJson("[" + value + "]").array().first();
        QCOMPARE(SocketService::textForm(v), text);
        QCOMPARE(SocketService::integerForm(v, 1), integer);
    }
};

// The guiless main creates a QCoreApplication: the tests get the event loop that sockets, timers
// and the child process need, without a display.
QTEST_GUILESS_MAIN(TestSocketService)
#include "tst_socket_service.moc"
