/*
 * Runs ApiClient against a local fake HTTP server and a fake keychain and checks what goes over
 * the wire, what stays stored and which ApiException the caller gets. Most of the tests follow one
 * path: a stored access token is sent, a 401 starts a renewal at /auth/refresh, and the request is
 * then retried or the session ended. Later ones cover error texts, timeouts, paging, retries,
 * uploads and TLS. Server, keychain, client and the expiry counter are shared members, rebuilt by
 * init() for each test and row; a test registers its answers before it sends.
 */
#include "core/network/api_client.h"
#include "core/network/http_transport.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/error_text.h"
#include "tests/support/await_task.h"
#include "tests/support/http_fake.h"
#include "tests/support/payloads.h"
#include "tests/support/test_keychain.h"
#include "tls_fixture.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSession = QString::fromLatin1(SecureStorageService::kSessionKey);
const QString kSessionChanged = QStringLiteral("تغيرت جلسة الدخول أثناء التجديد.");
using Kind = ApiException::Kind;

// Builds the JSON body of a refused answer. Its argument may be text, a number, a list or null, as
// errorMessages_data() shows.
const auto message = payloads::refusal;
using payloads::tokenPair;

// Runs a call to its end and returns the ApiException it failed with.
template <typename T> ApiException apiFailure(QCoro::Task<T> task) {
    try {
        // The task is moved on because a task can be awaited by one owner only. Exceptions other
        // than ApiException are not caught here and surface in the calling test.
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    // A call that succeeded yields this marker instead, so the caller's check of kind, status or
    // text fails on a readable value.
    return ApiException(QStringLiteral("<did not fail>"));
}

// How often the keychain was made to hold the signed-out record.
int clears(const FakeSecureStorage& keychain) {
    // The log is counted because the stored value could not show a second clear: it is {} after
    // one clear and after two.
    return int(keychain.log.count(QStringLiteral("write:%1={}").arg(kSession)));
}

} // namespace

// Control usually runs from a test through _signIn(), which fills the keychain, and a handler on
// _server, to a call on _api. Since awaitTask() runs that call to its end, the fake's request log
// and the keychain can be inspected right after it.
class TestApiClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TestKeychain> _keys;
    std::unique_ptr<HttpFake> _server;
    std::unique_ptr<ApiClient> _api;
    // Counts session-end notifications since init(). It keeps adding up when a test signs in a
    // second time.
    int _expired = 0;

    // Replaces the current client, so a test with its own limits must call this before it sends.
    // It needs _server and _keys to exist already.
    void _makeClient(ApiClient::Timing timing = {}) {
        _api = std::make_unique<ApiClient>(ApiConfig::fromSettings(_server->baseUrl()), _keys->storage, timing);
        _api->onSessionExpired = [this] { ++_expired; };
    }
    void _signIn(const QString& access = QStringLiteral("old"), const QString& refresh = QStringLiteral("r1"),
                 const QString& user = QStringLiteral("u1")) {
        // Saving again replaces the stored session, which is how a test switches users. The role
        // and the supervisor flag are fixed and reappear in the record that
        // requestOfAnEndedSessionTouchesNothingOfTheNext() compares.
        awaitTask(_keys->storage.saveSession(access, refresh, QStringLiteral("parent"), user, false));
    }
    // GET /me answers only the given access token.
    void _protect(const QString& path, const QString& token) {
        // The handler takes the token by value because it is called long after _protect() has
        // returned.
        _server->on("GET", path, [token](const HttpFake::Request& r) {
            if (r.headers.value("authorization") != "Bearer " + token.toUtf8())
                return HttpFake::json(401, message(QStringLiteral("انتهت الجلسة")));
            return HttpFake::data(QJsonObject{{QStringLiteral("ok"), true}});
        });
    }

private Q_SLOTS:
    void init() {
        _keys = std::make_unique<TestKeychain>();
        _server = std::make_unique<HttpFake>();
        // A return value of 0 means the server did not start. QVERIFY then leaves init() before a
        // client is made for an address where nothing answers.
        QVERIFY(_server->start() != 0);
        _expired = 0;
        _makeClient();
    }
    void cleanup() {
        // The client goes first, as it was given the keychain's storage and the server's address;
        // the order is the reverse of init().
        _api.reset();
        _server.reset();
        _keys.reset();
    }

    void unwrapsTheEnvelopeAndSendsTheToken() {
        _signIn(QStringLiteral("tok"));
        _server->on("GET", QStringLiteral("/students/x"), [](const HttpFake::Request&) {
            return HttpFake::data(QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}});
        });
        // The query value is passed as the number 1 and arrives in the URL as the text 1.
        const auto data = awaitTask(_api->get(QStringLiteral("/students/x"), {{QStringLiteral("q"), 1}}));
        QCOMPARE(data->value(QStringLiteral("id")).toString(), QStringLiteral("x"));
        const auto request = _server->requests.last();
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("q")), QStringLiteral("1"));
    }

    void payloadShapes() {
        _server->onJson("GET", QStringLiteral("/none"), 200, QJsonObject{{QStringLiteral("ok"), true}});
        _server->onJson("GET", QStringLiteral("/null"), 200, QJsonObject{{QStringLiteral("data"), QJsonValue()}});
        _server->onJson("GET", QStringLiteral("/bare"), 200, QJsonArray{1, 2});
        _server->onJson("GET", QStringLiteral("/bad"), 200, QJsonObject{{QStringLiteral("data"), 5}});
        // An answer without data, one whose data is null and a bare list all give get() no object
        // and no error.
        QCOMPARE(awaitTask(_api->get(QStringLiteral("/none"))), std::nullopt);
        QCOMPARE(awaitTask(_api->get(QStringLiteral("/null"))), std::nullopt);
        QCOMPARE(awaitTask(_api->get(QStringLiteral("/bare"))), std::nullopt);
        // getList() does accept a list that stands outside the envelope.
        QCOMPARE(awaitTask(_api->getList(QStringLiteral("/bare")))->size(), 2);
        // The number 5 is neither an object nor a list, so both calls throw here instead of
        // returning an empty result.
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(_api->get(QStringLiteral("/bad"))));
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(_api->getList(QStringLiteral("/bad"))));
    }

    void threeConcurrent401sShareOneRenewal() {
        _signIn();
        _protect(QStringLiteral("/me"), QStringLiteral("new"));
        _server->on("POST", QStringLiteral("/auth/refresh"), [](const HttpFake::Request& r) {
            // The renewal must carry the stored refresh token; with any other one it is refused,
            // and the three calls fail with it.
            if (r.json().toObject().value(QStringLiteral("refreshToken")).toString() != QLatin1String("r1"))
                return HttpFake::json(401, message(QStringLiteral("bad refresh")));
            auto reply = HttpFake::data(tokenPair(QStringLiteral("new"), QStringLiteral("r2")));
            reply.delay = 30ms; // the other two 401s arrive while this renewal runs
            return reply;
        });
        // A QCoro task starts running when it is called, so all three requests are under way
        // before the first one is awaited.
        auto a = _api->get(QStringLiteral("/me"));
        auto b = _api->get(QStringLiteral("/me"));
        auto c = _api->get(QStringLiteral("/me"));
        QVERIFY(awaitTask(std::move(a)).has_value());
        QVERIFY(awaitTask(std::move(b)).has_value());
        QVERIFY(awaitTask(std::move(c)).has_value());
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), 1);
        const auto calls = _server->requestsTo("GET", QStringLiteral("/me"));
        // Three first attempts with the old token plus three retries with the new one make six.
        QCOMPARE(calls.size(), 6);
        int renewed = 0;
        for (const auto& r : calls)
            renewed += r.headers.value("authorization") == "Bearer new";
        QCOMPARE(renewed, 3);
        // The renewal itself goes out without the access token that was just refused.
        QVERIFY(_server->requestsTo("POST", QStringLiteral("/auth/refresh"))
                    .first()
                    .headers.value("authorization")
                    .isEmpty());
        // The renewal also delivered a new refresh token. It has to replace r1 in the keychain, or
        // the next renewal would use the old one.
        QCOMPARE(awaitTask(_keys->storage.refreshToken()), QStringLiteral("r2"));
        QCOMPARE(_expired, 0);
    }

    void retried401EndsTheSession() {
        _signIn();
        // No token issued in this test is "never", so the renewed one is refused as well.
        _protect(QStringLiteral("/me"), QStringLiteral("never"));
        _server->onJson("POST", QStringLiteral("/auth/refresh"), 200,
                        QJsonObject{{QStringLiteral("data"), tokenPair(QStringLiteral("new"), QStringLiteral("r2"))}});
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.kind(), Kind::sessionExpired);
        // The caller sees the text of the server's 401, not a text about the renewal, which
        // succeeded.
        QCOMPARE(e.message(), QStringLiteral("انتهت الجلسة"));
        QCOMPARE(_keys->keychain.values.value(kSession), QStringLiteral("{}"));
        QCOMPARE(_expired, 1);
        // One attempt and one retry: the second 401 ends the session instead of starting another
        // round.
        QCOMPARE(_server->count("GET", QStringLiteral("/me")), 2);
    }

    // However many requests wait on the renewal, the session ends once: one clear, one notification.
    void concurrentRequestsEndTheSessionOnce_data() {
        QTest::addColumn<bool>("renewalRefused"); // else: renewed, and the renewed token refused too
        QTest::newRow("renewal refused") << true;
        QTest::newRow("renewed token refused") << false;
    }
    void concurrentRequestsEndTheSessionOnce() {
        QFETCH(bool, renewalRefused);
        _signIn();
        _protect(QStringLiteral("/me"), QStringLiteral("never"));
        _server->on("POST", QStringLiteral("/auth/refresh"), [renewalRefused](const HttpFake::Request&) {
            // A renewal refused with 403 counts as the end of the session just as a 401 does.
            auto reply = renewalRefused ? HttpFake::json(403, message(QStringLiteral("expired")))
                                        : HttpFake::data(tokenPair(QStringLiteral("new"), QStringLiteral("r2")));
            reply.delay = 30ms; // every 401 arrives while it runs
            return reply;
        });
        // Taken after _signIn(), so the difference below holds just the clears caused by the three
        // calls.
        const int before = clears(_keys->keychain);
        auto a = _api->get(QStringLiteral("/me"));
        auto b = _api->get(QStringLiteral("/me"));
        auto c = _api->get(QStringLiteral("/me"));
        // Tasks cannot be copied, so the loop goes over pointers and moves each task out when its
        // turn comes.
        for (auto* call : {&a, &b, &c}) {
            const ApiException e = apiFailure(std::move(*call));
            QCOMPARE(e.kind(), Kind::sessionExpired);
            // This is the status of the caller's own request, even in the row where the renewal
            // was answered with 403.
            QCOMPARE(e.statusCode(), 401);
        }
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), 1);
        QCOMPARE(clears(_keys->keychain) - before, 1);
        QCOMPARE(_expired, 1);
    }

    // A request sent as A whose 401 arrives after A signed out and B signed in: nothing is renewed, retried or
    // cleared for it, and B stays signed in.
    void requestOfAnEndedSessionTouchesNothingOfTheNext_data() {
        QTest::addColumn<int>("switchAt"); // the attempt during which the user switches: 1 first, 2 the retry
        QTest::newRow("first attempt") << 1;
        QTest::newRow("retry after renewal") << 2;
    }
    void requestOfAnEndedSessionTouchesNothingOfTheNext() {
        QFETCH(int, switchAt);
        _signIn(QStringLiteral("a-access"), QStringLiteral("a-refresh"), QStringLiteral("user-a"));
        int attempt = 0;
        // attempt lives in the test function and is changed through a reference. The test awaits
        // the call before it returns, so the counter outlives its use in the handler.
        _server->on("POST", QStringLiteral("/slow"), [this, &attempt, switchAt](const HttpFake::Request&) {
            if (++attempt == switchAt) {
                // While the answer is on its way, A signs out and B signs in.
                awaitTask(_keys->storage.clearSession());
                // awaitTask() finishes the switch inside the handler, so B's session is stored
                // before the 401 for A's request is sent.
                _signIn(QStringLiteral("b-access"), QStringLiteral("b-refresh"), QStringLiteral("user-b"));
            }
            return HttpFake::json(401, message(QStringLiteral("انتهت الجلسة")));
        });
        _server->onJson("POST", QStringLiteral("/auth/refresh"), 200,
                        QJsonObject{{QStringLiteral("data"), tokenPair(QStringLiteral("a2"), QStringLiteral("a-r2"))}});
        // The complete record is compared as text, so a single field of A's renewed session
        // written over B's would show.
        const QString bSession = QStringLiteral(
            R"({"accessToken":"b-access","refreshToken":"b-refresh","role":"parent","userId":"user-b","isSupervisor":false})");

        const ApiException e = apiFailure(_api->post(QStringLiteral("/slow"), QJsonObject{}));
        QCOMPARE(e.kind(), Kind::sessionChanged);
        QCOMPARE(e.message(), kSessionChanged);
        QCOMPARE(_keys->keychain.values.value(kSession), bSession);
        QCOMPARE(_expired, 0);
        // With switchAt 1 the call stops after the first attempt and no renewal. With 2 the first
        // 401 leads to one renewal, the switch happens during the retry, and nothing follows it.
        QCOMPARE(attempt, switchAt);
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), switchAt - 1);
        // A retry that read the token afresh from the keychain would send A's request in B's name.
        for (const auto& r : _server->requestsTo("POST", QStringLiteral("/slow")))
            QVERIFY(!r.headers.value("authorization").contains("b-access"));
    }

    // Reads that failed only because the session ended go out again at once without a token: the platform's
    // public documents arrive; anything else fails with the end of the session, and nothing is sent twice.
    void readsAfterTheSessionEndedGoOutWithoutAToken() {
        _signIn();
        _server->on("GET", QStringLiteral("/sdui/app_branding/version"), [](const HttpFake::Request& r) {
            // Public, but a token that is sent is checked.
            if (!r.headers.value("authorization").isEmpty())
                return HttpFake::json(401, message(QStringLiteral("انتهت الجلسة")));
            return HttpFake::data(QJsonObject{{QStringLiteral("version"), 7}});
        });
        _server->onJson("POST", QStringLiteral("/notes"), 401, message(QStringLiteral("انتهت الجلسة")));
        // The refused renewal is what ends the session here. The notes handler above refuses
        // whether or not a token is sent.
        _server->onJson("POST", QStringLiteral("/auth/refresh"), 401, message(QStringLiteral("expired")));

        const auto version = awaitTask(_api->get(QStringLiteral("/sdui/app_branding/version")));
        QCOMPARE(version->value(QStringLiteral("version")).toInt(), 7);
        QCOMPARE(_expired, 1);
        const auto reads = _server->requestsTo("GET", QStringLiteral("/sdui/app_branding/version"));
        // The first read carries the token and gets the 401; the second, sent after the session
        // ended, carries none and is answered.
        QCOMPARE(reads.size(), 2);
        QVERIFY(reads.last().headers.value("authorization").isEmpty());

        // The first half cleared the session, so the second half needs a new one to lose. The
        // counter therefore reaches 2.
        _signIn();
        const ApiException e = apiFailure(_api->post(QStringLiteral("/notes"), QJsonObject{}));
        QCOMPARE(e.kind(), Kind::sessionExpired);
        // A POST is not sent again without a token, unlike the read above.
        QCOMPARE(_server->count("POST", QStringLiteral("/notes")), 1);
        QCOMPARE(_expired, 2);
    }

    void refusedRenewalEndsTheSession_data() {
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<bool>("serverMessage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("403, message") << 403 << true << QStringLiteral("انتهت الجلسة");
        // Without a text from the server the message is built from the status of the refused
        // request.
        QTest::newRow("401, no message") << 401 << false
                                         << QStringLiteral("تعذر تنفيذ الطلب (HTTP 401). حاول مرة أخرى.");
    }
    void refusedRenewalEndsTheSession() {
        QFETCH(int, refreshStatus);
        QFETCH(bool, serverMessage);
        QFETCH(QString, expected);
        _signIn();
        _server->onJson("GET", QStringLiteral("/me"), 401,
                        serverMessage ? message(QStringLiteral("انتهت الجلسة")) : QJsonObject{});
        _server->onJson("POST", QStringLiteral("/auth/refresh"), refreshStatus, message(QStringLiteral("expired")));
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        // The expected text belongs to the answer of /me. The renewal's own "expired" must not
        // reach the user.
        QCOMPARE(e.message(), expected);
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.kind(), Kind::sessionExpired);
        QCOMPARE(_keys->keychain.values.value(kSession), QStringLiteral("{}"));
        QCOMPARE(_expired, 1);
    }

    void failedRenewalKeepsTheSession() {
        _signIn();
        _server->onJson("GET", QStringLiteral("/me"), 401, QJsonObject{});
        _server->onJson("POST", QStringLiteral("/auth/refresh"), 500, QJsonObject{});
        // The record is kept as text to show that a server error during the renewal leaves it
        // untouched: a 500 says nothing about whether the refresh token is still good.
        const QString before = _keys->keychain.values.value(kSession);
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        // Here the caller gets the renewal's 500 and not the 401 of its own request, since the
        // session has not ended.
        QCOMPARE(e.statusCode(), 500);
        QCOMPARE(_keys->keychain.values.value(kSession), before);
        QCOMPARE(_expired, 0);
    }

    // There is no _signIn(), so there is no refresh token to renew with. The 401 is passed on
    // without a renewal, and the app is still told once.
    void noStoredSessionOn401EndsIt() {
        _server->onJson("GET", QStringLiteral("/me"), 401, QJsonObject{});
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), 0);
        QCOMPARE(_expired, 1);
    }

    void exempt401PassesThrough() {
        _signIn();
        _server->onJson("POST", QStringLiteral("/auth/password/login"), 401,
                        message(QStringLiteral("كلمة المرور غير صحيحة")));
        // A 401 from the login path means a wrong password, not an ended session: its text goes
        // through unchanged, and the stored session is neither renewed nor ended.
        const ApiException e = apiFailure(_api->post(QStringLiteral("/auth/password/login"), QJsonObject{}));
        QCOMPARE(e.message(), QStringLiteral("كلمة المرور غير صحيحة"));
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), 0);
        // A session is stored, yet its token is not sent to this path.
        QVERIFY(_server->requests.first().headers.value("authorization").isEmpty());
        QCOMPARE(_expired, 0);
    }

    // The renewal's answer arrives after the user signed out: nothing is written, nobody is signed out twice.
    void renewalRacingSignOutWritesNothing() {
        _signIn();
        _server->onJson("GET", QStringLiteral("/me"), 401, QJsonObject{});
        _server->on("POST", QStringLiteral("/auth/refresh"), [this](const HttpFake::Request&) {
            // The sign-out is complete before the new tokens are sent, so the client gets a valid
            // renewal for a session that no longer exists.
            awaitTask(_keys->storage.clearSession());
            return HttpFake::data(tokenPair(QStringLiteral("new"), QStringLiteral("r2")));
        });
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        QCOMPARE(e.kind(), Kind::sessionChanged);
        QCOMPARE(e.message(), kSessionChanged);
        // The record is still the one clearSession() wrote; saving the new tokens would have
        // signed the user in again.
        QCOMPARE(_keys->keychain.values.value(kSession), QStringLiteral("{}"));
        QCOMPARE(_server->count("GET", QStringLiteral("/me")), 1);
        // The user signed out on purpose, so this is a changed session and not an expired one, and
        // no notification is due.
        QCOMPARE(_expired, 0);
    }

    void unreadableSessionIsNotSent() {
        _server->onJson("GET", QStringLiteral("/me"), 200, QJsonObject{});
        // Makes the next read of the session record fail, as a locked keychain might. The client
        // cannot know whether a user is signed in and so must not send the request as if nobody
        // were.
        _keys->keychain.failNext(QStringLiteral("read"), kSession);
        const ApiException e = apiFailure(_api->get(QStringLiteral("/me")));
        QCOMPARE(e.kind(), Kind::storedSessionUnreadable);
        QCOMPARE(e.message(), QStringLiteral("تعذرت قراءة جلسة الدخول المحفوظة. سجّل الخروج ثم ادخل مجدداً."));
        // No request was sent, so there is no HTTP status to report.
        QCOMPARE(e.statusCode(), std::nullopt);
        QVERIFY(_server->requests.isEmpty());
    }

    // A record this build cannot decode fails the call that finds it, and is replaced by the signed-out one, so
    // the calls after it go out (without a token) instead of failing the same way for ever.
    void undecodableSessionIsReplacedBySignedOut() {
        // Valid JSON, but a list where the session record is an object.
        _keys->keychain.values.insert(kSession, QStringLiteral("[]"));
        _server->onJson("GET", QStringLiteral("/me"), 200, QJsonObject{});
        QCOMPARE(apiFailure(_api->get(QStringLiteral("/me"))).kind(), Kind::storedSessionUnreadable);
        QVERIFY(_server->requests.isEmpty());
        QCOMPARE(_keys->keychain.values.value(kSession), QStringLiteral("{}"));
        // Must succeed: awaitTask() would throw here if the call still failed on the stored
        // record.
        awaitTask(_api->get(QStringLiteral("/me")));
        QVERIFY(_server->requests.last().headers.value("authorization").isEmpty());
    }

    void errorMessages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("expected");
        // Several messages are joined with the Arabic comma and a space into one line.
        QTest::newRow("list") << 400
                              << QJsonValue(
                                     message(QJsonArray{QStringLiteral("الاسم مطلوب"), QStringLiteral("الصف مطلوب")}))
                              << QStringLiteral("الاسم مطلوب، الصف مطلوب");
        QTest::newRow("text") << 409 << QJsonValue(message(QStringLiteral("موجود"))) << QStringLiteral("موجود");
        QTest::newRow("number") << 422 << QJsonValue(message(42)) << QStringLiteral("42");
        // The fraction has to appear as 0.1, not with the long tail of digits a double can print.
        QTest::newRow("fraction") << 422 << QJsonValue(message(0.1)) << QStringLiteral("0.1");
        // Blank and null entries are dropped before joining, so no stray comma is left around the
        // one real message.
        QTest::newRow("blanks in a list")
            << 400 << QJsonValue(message(QJsonArray{QStringLiteral(" "), QStringLiteral("موجود"), QJsonValue()}))
            << QStringLiteral("موجود");
        // This row and the three after it have a message field with nothing to show. Each must
        // fall back to the text built from the status.
        QTest::newRow("empty text") << 400 << QJsonValue(message(QString()))
                                    << QStringLiteral("تعذر تنفيذ الطلب (HTTP 400). حاول مرة أخرى.");
        QTest::newRow("blank text") << 400 << QJsonValue(message(QStringLiteral("  ")))
                                    << QStringLiteral("تعذر تنفيذ الطلب (HTTP 400). حاول مرة أخرى.");
        QTest::newRow("empty list") << 400 << QJsonValue(message(QJsonArray{}))
                                    << QStringLiteral("تعذر تنفيذ الطلب (HTTP 400). حاول مرة أخرى.");
        QTest::newRow("null") << 400 << QJsonValue(message(QJsonValue()))
                              << QStringLiteral("تعذر تنفيذ الطلب (HTTP 400). حاول مرة أخرى.");
        QTest::newRow("no message") << 418 << QJsonValue(QJsonObject{})
                                    << QStringLiteral("تعذر تنفيذ الطلب (HTTP 418). حاول مرة أخرى.");
        // The null body is a marker for errorMessages(), which replaces it with an HTML page.
        QTest::newRow("not json") << 502 << QJsonValue()
                                  << QStringLiteral("تعذر تنفيذ الطلب (HTTP 502). حاول مرة أخرى.");
    }
    void errorMessages() {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, expected);
        _server->on("GET", QStringLiteral("/x"), [status, body](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::json(status, body);
            if (body.isNull())
                reply.body = "<html>bad gateway</html>";
            return reply;
        });
        const ApiException e = apiFailure(_api->get(QStringLiteral("/x")));
        QCOMPARE(e.message(), expected);
        QCOMPARE(e.statusCode(), status);
        // A refusal is any answered error without a kind of its own; the rows include 4xx as well
        // as 502.
        QCOMPARE(e.kind(), Kind::refused);
        // For a refusal errorText() gives the same words as the exception, so a screen can use
        // either.
        QCOMPARE(errorText(std::make_exception_ptr(e)), expected);
        QCOMPARE(e.toString(), QStringLiteral("ApiException(%1): %2").arg(status).arg(expected));
    }

    void errorTextOfOtherFailures() {
        // The inner text "x" of an exception from elsewhere is not shown; the user gets the
        // generic sentence.
        QCOMPARE(errorText(std::make_exception_ptr(std::runtime_error("x"))),
                 QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى."));
        // A message of blanks counts as none and gives the generic sentence, while the next check
        // shows that blanks around a real text are trimmed.
        QCOMPARE(errorText(std::make_exception_ptr(ApiException(QStringLiteral("  ")))),
                 QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى."));
        QCOMPARE(errorText(std::make_exception_ptr(ApiException(QStringLiteral(" نص ")))), QStringLiteral("نص"));
        // Without a status the text in brackets is the word null.
        QCOMPARE(ApiException(QStringLiteral("m")).toString(), QStringLiteral("ApiException(null): m"));
        // A malformed answer is a failure of the call too, with the generic text.
        QCOMPARE(errorText(std::make_exception_ptr(ApiFormatError("no data"))),
                 QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى."));
        QCOMPARE(ApiFormatError("no data").kind(), Kind::malformedAnswer);
    }

    void unreachableServerNamesTheOrigin() {
        // Listening once lets the system pick a free port. After close() nothing answers there, so
        // the connection is refused at once and no timeout has to be waited for.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ApiClient api(ApiConfig::fromSettings(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port)), _keys->storage);
        const ApiException e = apiFailure(api.get(QStringLiteral("/auth/otp/x")));
        QCOMPARE(e.kind(), Kind::offline);
        // The message names scheme, host and port only; the /api/v1 of the configured address is
        // left out.
        QCOMPARE(e.message(),
                 QStringLiteral(
                     "تعذر الوصول إلى خادم المنصة. أعد تحميل الصفحة وتحقق من الشبكة أو جرّب الرابط http://127.0.0.1:%1.")
                     .arg(port));
        QCOMPARE(e.statusCode(), std::nullopt);
    }

    void slowAnswerIsAReceiveTimeout() {
        ApiClient::Timing timing;
        // Shortened so that the test does not have to wait for the normal limit. The other limits
        // keep their defaults.
        timing.receive = 100ms;
        _makeClient(timing);
        _server->on("GET", QStringLiteral("/auth/otp/slow"), [](const HttpFake::Request&) {
            HttpFake::Reply reply;
            // The server takes the request and never answers, so connecting succeeds and it is the
            // wait for the answer that runs out.
            reply.never = true;
            return reply;
        });
        const ApiException e = apiFailure(_api->get(QStringLiteral("/auth/otp/slow")));
        QCOMPARE(e.kind(), Kind::timeout);
        QCOMPARE(e.message(), QStringLiteral("تأخر رد الخادم. تحقق من وصول رمز واتساب قبل طلبه مجدداً."));
        // A request without a body leaves the connect phase as well.
        _server->on("POST", QStringLiteral("/auth/otp/slow"), [](const HttpFake::Request&) {
            HttpFake::Reply reply;
            reply.never = true;
            return reply;
        });
        const ApiException post = apiFailure(_api->post(QStringLiteral("/auth/otp/slow")));
        // The same text as for the GET shows that the POST ran into the receive limit too, and not
        // into the one for connecting.
        QCOMPARE(post.message(), e.message());
    }

    void paging_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("onServer");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<int>("gets");
        QTest::addColumn<int>("items");
        // Pages hold 50 items, so 120 are fetched as 50, 50 and 20. The short third page ends the
        // loop.
        QTest::newRow("120 programs") << "/programs" << 120 << QVariantMap{} << 3 << 120;
        // A full page cannot tell that it is the last one: after 50 and 50 a third request is
        // needed, and its empty answer ends the loop.
        QTest::newRow("exactly 100") << "/programs" << 100 << QVariantMap{} << 3 << 100;
        QTest::newRow("empty") << "/students/me" << 0 << QVariantMap{} << 1 << 0;
        // A page named by the caller is fetched alone: page 2 holds items 50 to 99.
        QTest::newRow("explicit page") << "/programs" << 120 << QVariantMap{{QStringLiteral("page"), 2}} << 1 << 50;
        // A null page counts as not given, so the client pages by itself: 50 items, then 10.
        QTest::newRow("null page pages") << "/programs" << 60 << QVariantMap{{QStringLiteral("page"), QVariant()}} << 2
                                         << 60;
        // This path is asked once and without a page parameter, and the fake then returns its 120
        // items in one answer.
        QTest::newRow("not a paged path")
            << "/programs/eligible" << 120 << QVariantMap{{QStringLiteral("grade"), 5}} << 1 << 120;
    }
    void paging() {
        QFETCH(QString, path);
        QFETCH(int, onServer);
        QFETCH(QVariantMap, query);
        QFETCH(int, gets);
        QFETCH(int, items);
        _server->on("GET", path, [onServer](const HttpFake::Request& r) {
            const bool paged = r.query.hasQueryItem(QStringLiteral("page"));
            const int page = paged ? r.query.queryItemValue(QStringLiteral("page")).toInt() : 1;
            // Without a page parameter the size is the whole list. With one, a missing pageSize
            // reads as 0 and is replaced by 50 below.
            const int size =
                paged ? r.query.queryItemValue(QStringLiteral("pageSize"), QUrl::FullyDecoded).toInt() : onServer;
            QJsonArray list;
            // For page 3 of 120 items i runs from 100 to 119; past the end the loop does not run
            // and the list is empty.
            for (int i = (page - 1) * (size ? size : 50); i < qMin(onServer, page * (size ? size : 50)); ++i)
                list.append(QJsonObject{{QStringLiteral("id"), QString::number(i)}});
            return HttpFake::data(list);
        });
        const auto list = awaitTask(_api->getList(path, query));
        QCOMPARE(_server->count("GET", path), gets);
        QCOMPARE(list.value_or(QJsonArray{}).size(), items);
        if (gets > 1) {
            const auto second = _server->requestsTo("GET", path).at(1);
            QCOMPARE(second.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
            QCOMPARE(second.query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("50"));
            // Each id is the item's position on the server, so the last id shows that the pages
            // were joined in order and without gaps.
            QCOMPARE(list->at(items - 1).toObject().value(QStringLiteral("id")).toString(), QString::number(items - 1));
        }
    }

    void pageFailureDropsEarlierPages() {
        int calls = 0;
        _server->on("GET", QStringLiteral("/notifications"), [&calls](const HttpFake::Request&) {
            if (++calls == 2)
                return HttpFake::json(503, message(QStringLiteral("مشغول")));
            // Exactly 50 items make the first page a full one; with fewer the client would stop
            // there and not meet the 503.
            QJsonArray full;
            for (int i = 0; i < 50; ++i)
                full.append(QJsonObject{});
            return HttpFake::data(full);
        });
        const ApiException e = apiFailure(_api->getList(QStringLiteral("/notifications")));
        // The caller gets the error of the second page and no partial list that could pass for a
        // complete one.
        QCOMPARE(e.statusCode(), 503);
    }

    void serverIgnoringPageSizeIsStopped() {
        ApiClient::Timing limits;
        // After four full pages the client has to give up, although the server would go on.
        limits.maxPages = 4;
        _makeClient(limits);
        QJsonArray full;
        for (int i = 0; i < 50; ++i)
            full.append(i);
        // The empty answer from page 10 on lets even a client without a limit come to an end, so
        // such a client fails the count below instead of hanging the test.
        _server->on("GET", QStringLiteral("/teachers"), [full](const HttpFake::Request& r) {
            // Keeps answering full pages past the client's limit.
            return r.query.queryItemValue(QStringLiteral("page")).toInt() > 9 ? HttpFake::data(QJsonArray{})
                                                                              : HttpFake::data(full);
        });
        const ApiException e = apiFailure(_api->getList(QStringLiteral("/teachers")));
        // Reaching the limit is an error, not a list cut off at 200 items.
        QCOMPARE(e.kind(), Kind::malformedAnswer);
        QVERIFY(!e.message().isEmpty());
        QCOMPARE(_server->count("GET", QStringLiteral("/teachers")), 4);
    }

    void teacherProfileRetries_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("finalStatus"); // 200: success
        // A 5xx is tried again up to two times, so the third answer decides.
        QTest::newRow("two 503 then ok") << QList<int>{503, 500, 200} << 3 << 200;
        // Three different codes show which one is reported: the last, 504.
        QTest::newRow("three 500") << QList<int>{500, 502, 504} << 3 << 504;
        // A 4xx is final. The 200 waiting behind it must not be fetched.
        QTest::newRow("400 at once") << QList<int>{400, 200} << 1 << 400;
    }
    void teacherProfileRetries() {
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(int, finalStatus);
        ApiClient::Timing timing;
        // Both pauses between attempts are cut to 1 ms to keep the test short.
        timing.profileRetryFirst = 1ms;
        timing.profileRetrySecond = 1ms;
        _makeClient(timing);
        int call = 0;
        _server->on("PATCH", QStringLiteral("/teachers/me"), [&call, statuses](const HttpFake::Request&) {
            // Past the end of the list the answer is 200, so an attempt too many would succeed and
            // be noticed, both in the status and in the count.
            const int status = statuses.value(call++, 200);
            return status == 200 ? HttpFake::data(QJsonObject{{QStringLiteral("saved"), true}})
                                 : HttpFake::json(status, QJsonObject{});
        });
        if (finalStatus == 200) {
            const auto data = awaitTask(
                _api->patch(QStringLiteral("/teachers/me"), QJsonObject{{QStringLiteral("bio"), QStringLiteral("x")}}));
            QCOMPARE(data->value(QStringLiteral("saved")), QJsonValue(true));
        } else {
            QCOMPARE(apiFailure(_api->patch(QStringLiteral("/teachers/me"))).statusCode(), finalStatus);
        }
        QCOMPARE(call, attempts);
    }

    void formAndBytes() {
        _server->on("POST", QStringLiteral("/uploads"), [](const HttpFake::Request& r) {
            // The blank line between the part's header and "receipt" is what separates them in
            // multipart data. The Arabic file name has to arrive as plain UTF-8, not escaped.
            const bool ok = r.headers.value("content-type").startsWith("multipart/form-data; boundary=") &&
                            r.body.contains("name=\"kind\"\r\n\r\nreceipt\r\n") &&
                            r.body.contains("filename=\"إيصال.png\"") && r.body.contains("\x89PNG-bytes");
            return ok ? HttpFake::data(QJsonObject{{QStringLiteral("fileId"), QStringLiteral("f1")}})
                      : HttpFake::json(400, message(QStringLiteral("bad form")));
        });
        FormData form;
        form.fields.append({QStringLiteral("kind"), QStringLiteral("receipt")});
        // The first byte is not valid text on its own, so the content reaches the server intact
        // only if it is treated as bytes.
        form.files.append({QStringLiteral("file"), QStringLiteral("إيصال.png"), QByteArray("\x89PNG-bytes"),
                           QStringLiteral("image/png")});
        const auto data = awaitTask(_api->postForm(QStringLiteral("/uploads"), form));
        QCOMPARE(data->value(QStringLiteral("fileId")).toString(), QStringLiteral("f1"));

        _server->on("GET", QStringLiteral("/files/f1"), [](const HttpFake::Request&) {
            HttpFake::Reply reply;
            // The length of 7 is needed because of the zero byte: without it the array would end
            // after the five characters of %PDF-.
            reply.body = QByteArray("%PDF-\x00\x01", 7);
            reply.contentType = "application/pdf";
            return reply;
        });
        // getBytes() returns the body as it came, with no envelope to unwrap.
        QCOMPARE(awaitTask(_api->getBytes(QStringLiteral("/files/f1"))), QByteArray("%PDF-\x00\x01", 7));
    }

    void tls() {
        TlsFixture tls;
        // A machine without a working openssl command fails this test, and the message carries
        // what the command printed.
        if (!tls.make())
            QFAIL(qPrintable(QStringLiteral("openssl failed: ") + tls.error));
        HttpFake secure;
        secure.useTls(tls.serverCertificate, tls.serverKey);
        QVERIFY(secure.start() != 0);
        secure.onJson("GET", QStringLiteral("/auth/otp/ping"), 200,
                      QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("pong"), true}}}});

        // With the fixture's authority in its settings the client accepts the server. This also
        // proves that the server works, so the failure below can only come from the missing
        // authority.
        ApiClient trusted(ApiConfig::fromSettings(secure.baseUrl(), tls.caFile), _keys->storage);
        QCOMPARE(awaitTask(trusted.get(QStringLiteral("/auth/otp/ping")))->value(QStringLiteral("pong")),
                 QJsonValue(true));

        // Same server, but no authority file: nothing the client trusts has signed the
        // certificate.
        ApiClient untrusted(ApiConfig::fromSettings(secure.baseUrl()), _keys->storage);
        const ApiException e = apiFailure(untrusted.get(QStringLiteral("/auth/otp/ping")));
        // The failed handshake gets its own kind, so the user is told to check the link and the
        // device's date and not the network.
        QCOMPARE(e.kind(), Kind::certificate);
        QCOMPARE(e.message(),
                 QStringLiteral("تعذر التحقق من شهادة الأمان. افتح رابط المنصة عبر HTTPS وتحقق من تاريخ الجهاز."));
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
