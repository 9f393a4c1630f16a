// The real ApiClient, SecureStorageService and Socket.IO client against the platform stand-in: token renewal,
// the end of a session, lists read page by page, redirects, the token check of the event channels and the
// classroom channel's renewal. Everything logged meanwhile is kept, and must not hold a token or a password.
#include "core/network/api_client.h"
#include "core/network/socket_service.h"
#include "core/network/socketio/client.h"
#include "engine/channel_names.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/standin.h"
#include "tests/support/task_failure.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Used for every sign-in, and also the first entry of the secrets that the log is searched for.
const QString kDemoPassword = u"demo-pass-2025"_s;
// The client's own wording when the renewal is refused. When the retried call is refused instead,
// the server's message is expected.
const QString kSessionEnded = u"انتهت صلاحية جلسة الدخول. سجّل الدخول مجدداً."_s;

// How a test session ends for good.
enum class Ending { refreshTokenRotatedElsewhere, renewalRefused, retryRefusedAgain };
// What a channel handshake carries.
enum class Token { current, expired, unknown, none };

QList<int> statuses(const QJsonArray& requests) {
    QList<int> result;
    for (const auto& r : requests)
        result << r[u"status"_s].toInt();
    return result;
}

} // namespace

// Lets the two enums be used as data columns and fetched with QFETCH. The macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Token)

class ApiClientE2eTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    // This pointer and the next point into _fixture: init() sets them, and they are valid until
    // cleanup() destroys it.
    Standin* _standin = nullptr;
    StandinClient* _client = nullptr;
    int _sessionsExpired = 0;
    // Lives across all test functions, unlike the fixture, because the search for secrets covers
    // the run as a whole.
    std::unique_ptr<LogCapture> _log;
    // Every token and password of the run so far.
    QStringList _secrets{kDemoPassword};

    // Signs in with the demo password through the client and stores the session as the application does.
    QJsonObject signIn(const QString& phone) {
        const auto data = awaitTask(_client->api.post(
            u"/auth/password/login"_s, QJsonObject{{u"phone"_s, phone}, {u"password"_s, kDemoPassword}}));
        const QJsonObject user = data.value()[u"user"_s].toObject();
        const QJsonObject tokens = data.value()[u"tokens"_s].toObject();
        // The server's role is lowered in case before it is stored. The user id saved here is the
        // one a renewal must leave unchanged.
        awaitTask(_client->storage.saveSession(
            tokens[u"accessToken"_s].toString(), tokens[u"refreshToken"_s].toString(),
            user[u"role"_s].toString().toLower(), user[u"id"_s].toString(), user[u"isSupervisor"_s].toBool()));
        return user;
    }

private Q_SLOTS:
    // Starts before the first fixture exists, so that its messages are captured too.
    void initTestCase() { _log = std::make_unique<LogCapture>(); }

    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _standin = &_fixture->standin;
        _client = &_fixture->client;
        _sessionsExpired = 0;
        // Counts how often the client reports the end of the session: 0 after a successful
        // renewal, exactly 1 after a refused one.
        _client->api.onSessionExpired = [this] { ++_sessionsExpired; };
    }

    void cleanup() {
        // Read before the fixture goes, since the keychain goes with it. It takes in the tokens
        // written by renewals as well as those from sign-in.
        _secrets += _client->keychain.writtenTokens();
        _fixture.reset();
    }

    // The run's log says what failed (method, path, status, kind) and never what would let someone in.
    void cleanupTestCase() {
        // The search and the copy of the lines are finished before the capture is released; the
        // checks below work on these copies alone.
        const auto leaked = _log->firstOf(_secrets);
        const QStringList lines = _log->lines();
        _log.reset();
        // (The secret itself is not printed: test output is a log too.)
        QVERIFY2(!leaked, "a token or password of the run reached the log");
        // A whole run signs in many times and fails in every way: its log has something to say.
        if (_secrets.size() > 10) {
            // This line comes from the sessions that sessionEndsWhenRenewalIsRefused brings to an
            // end. The size check above lets a run of one or two selected tests pass without it.
            QVERIFY(!lines.filter(u"quorvane.http: GET /auth/password/status failed: HTTP 401, sessionExpired"_s)
                         .isEmpty());
            QVERIFY(!lines.filter(u"quorvane.auth: "_s).isEmpty());
            QVERIFY(!lines.filter(u"quorvane.socket: "_s).isEmpty());
        }
    }

    void expiredTokenIsRenewedOnceAndEveryCallRetried_data() {
        QTest::addColumn<int>("callers");
        QTest::newRow("one call") << 1;
        QTest::newRow("three calls at once") << 3;
    }

    // Expires the access token while the client still holds it, then sends one or several list
    // calls at once. Each must get a 401, wait for the same renewal and succeed on its second
    // attempt, without the caller noticing.
    void expiredTokenIsRenewedOnceAndEveryCallRetried() {
        QFETCH(int, callers);
        signIn(u"771000001"_s);
        const QJsonObject before = awaitTask(_client->storage.readSession());
        // Only the server's side changes: the client goes on sending the stored token and learns
        // of the expiry from the 401.
        awaitTask(_standin->expireAccessToken(u"771000001"_s));
        // The renewal answers late, so every caller's 401 arrives while it runs and has to share it.
        awaitTask(_standin->script({{u"method"_s, u"POST"_s}, {u"path"_s, u"/auth/refresh"_s}, {u"delayMs"_s, 200}}));
        // Drops the requests made so far, so that the counts below hold only the calls under test.
        // The scripted delay stays in force.
        awaitTask(_standin->clearRequests());

        // All calls are started before the first is awaited; QCoro tasks begin running at once, so
        // the requests overlap. The values come in as parameters because a coroutine keeps its own
        // copy of those, but not of a lambda's captures.
        const QList<qsizetype> sizes = awaitTask([](ApiClient* api, int n) -> QCoro::Task<QList<qsizetype>> {
            std::vector<QCoro::Task<std::optional<QJsonArray>>> calls;
            for (int i = 0; i < n; ++i)
                calls.push_back(api->getList(u"/students/me"_s));
            QList<qsizetype> result;
            // A call without a list counts as size 0, so it fails the comparison with 2 instead of
            // going unnoticed.
            for (auto& call : calls)
                result << (co_await call).value_or(QJsonArray()).size();
            co_return result;
        }(&_client->api, callers));

        QCOMPARE(sizes, QList<qsizetype>(callers, 2));
        const QJsonArray renewals = awaitTask(_standin->requests(u"/auth/refresh"_s));
        // A single entry for any number of callers: the renewal was shared. A second one would
        // present a refresh token that is already used up.
        QCOMPARE(statuses(renewals), QList<int>{200});
        QVERIFY2(!renewals[0][u"headers"_s].toObject().contains(u"authorization"_s),
                 "the renewal is sent without a token");
        // Each caller accounts for one 401 and one 200, so three callers give 401, 401, 401, 200,
        // 200, 200. The order of arrival is not fixed, hence the descending sort before comparing.
        QList<int> expected = QList<int>(callers, 401) + QList<int>(callers, 200);
        QList<int> seen = statuses(awaitTask(_standin->requests(u"/students/me"_s)));
        std::sort(seen.begin(), seen.end(), std::greater<>());
        QCOMPARE(seen, expected);

        const QJsonObject after = awaitTask(_client->storage.readSession());
        // A renewal replaces both tokens of the pair but leaves the rest of the session, such as
        // the user id, as it was.
        QVERIFY(after[u"accessToken"_s].toString() != before[u"accessToken"_s].toString());
        QVERIFY(after[u"refreshToken"_s].toString() != before[u"refreshToken"_s].toString());
        QCOMPARE(after[u"userId"_s], before[u"userId"_s]);
        QCOMPARE(_sessionsExpired, 0);

        // The refresh token the renewal started from is used up.
        const auto reuse = failureOf<ApiException>(_client->api.post(
            u"/auth/refresh"_s, QJsonObject{{u"refreshToken"_s, before[u"refreshToken"_s].toString()}}));
        QVERIFY(reuse.has_value());
        QCOMPARE(reuse->statusCode(), std::optional<int>(401));
    }

    // Three ways to the same end. In the first two the renewal itself fails; in the third it
    // succeeds, but the call is refused again with the new token.
    void sessionEndsWhenRenewalIsRefused_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<QString>("message");
        QTest::newRow("refresh token rotated by another device")
            << Ending::refreshTokenRotatedElsewhere << kSessionEnded;
        QTest::newRow("renewal answered 403") << Ending::renewalRefused << kSessionEnded;
        QTest::newRow("retried call refused again") << Ending::retryRefusedAgain << u"الحساب موقوف مؤقتاً."_s;
    }

    void sessionEndsWhenRenewalIsRefused() {
        QFETCH(Ending, ending);
        QFETCH(QString, message);
        signIn(u"771000002"_s);
        switch (ending) {
        case Ending::refreshTokenRotatedElsewhere: {
            // The stored token is spent by a direct request that the client knows nothing of, so
            // its own renewal later presents a used one.
            const QString stored = awaitTask(_client->storage.refreshToken()).value();
            awaitTask(_standin->postDirect(u"/auth/refresh"_s, {{u"refreshToken"_s, stored}}));
            awaitTask(_standin->expireAccessToken(u"771000002"_s));
            break;
        }
        case Ending::renewalRefused:
            // A refusal with another status than 401 must end the session just the same.
            awaitTask(
                _standin->script({{u"method"_s, u"POST"_s}, {u"path"_s, u"/auth/refresh"_s}, {u"status"_s, 403}}));
            awaitTask(_standin->expireAccessToken(u"771000002"_s));
            break;
        case Ending::retryRefusedAgain:
            // Two refusals are needed: the first sets off the renewal, the second meets the
            // retried call. No token has to be expired, because the scripted answer comes whatever
            // token is sent.
            awaitTask(_standin->script({{u"method"_s, u"GET"_s},
                                        {u"path"_s, u"/auth/password/status"_s},
                                        {u"times"_s, 2},
                                        {u"status"_s, 401},
                                        {u"body"_s, QJsonObject{{u"message"_s, message}}}}));
            break;
        }
        // Must come after the switch: the direct renewal of the first ending would otherwise be
        // counted with the client's own. Scripted answers survive the clearing.
        awaitTask(_standin->clearRequests());

        const auto failure = failureOf<ApiException>(_client->api.get(u"/auth/password/status"_s));

        QVERIFY(failure.has_value());
        // The caller sees the 401 of its own call, even in the row where the renewal was answered
        // with 403.
        QCOMPARE(failure->statusCode(), std::optional<int>(401));
        QCOMPARE(failure->message(), message);
        // Nothing of the session may stay in storage, so an empty object is expected and not
        // merely one without tokens.
        QCOMPARE(awaitTask(_client->storage.readSession()), QJsonObject());
        QCOMPARE(_sessionsExpired, 1);
        // One attempt in every row: after a refusal the client does not try to renew again.
        QCOMPARE(awaitTask(_standin->requests(u"/auth/refresh"_s)).size(), 1);
    }

    void childrenAreReadPageByPage_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("children");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("two children, one page") << u"demo"_s << u"771000001"_s << 2 << QStringList{u"1"_s};
        // With 50 to a page, 120 children take 50, 50 and 20, so the third page is the last.
        QTest::newRow("120 children, three pages")
            << u"bulk"_s << u"771000003"_s << 120 << QStringList{u"1"_s, u"2"_s, u"3"_s};
    }

    void childrenAreReadPageByPage() {
        QFETCH(QString, seed);
        QFETCH(QString, phone);
        QFETCH(int, children);
        QFETCH(QStringList, pages);
        // Comes before the sign-in, which needs the accounts of the chosen seed.
        awaitTask(_standin->reset(seed));
        signIn(phone);

        const QJsonArray list = awaitTask(_client->api.getList(u"/students/me"_s)).value_or(QJsonArray());

        QCOMPARE(list.size(), children);
        // The number of different ids must equal the length of the list; a page read twice could
        // give the right length but not the right set.
        QSet<QString> ids;
        for (const auto& child : list)
            ids.insert(child[u"id"_s].toString());
        QCOMPARE(ids.size(), children);
        QStringList requestedPages;
        for (const auto& request : awaitTask(_standin->requests(u"/students/me"_s))) {
            const QJsonObject query = request[u"query"_s].toObject();
            // Fixes the page size on every request, since the expected page numbers hold only for
            // 50.
            QCOMPARE(query[u"pageSize"_s].toString(), u"50"_s);
            requestedPages << query[u"page"_s].toString();
        }
        QCOMPARE(requestedPages, pages);
    }

    void channelsAdmitOnlyACurrentAccessToken_data() {
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<Token>("token");
        // Two channels with four kinds of token give eight rows.
        for (const QString& nsp : {u"/sessions"_s, u"/enterprise"_s}) {
            QTest::addRow("%s, current token", qPrintable(nsp)) << nsp << Token::current;
            QTest::addRow("%s, expired token", qPrintable(nsp)) << nsp << Token::expired;
            QTest::addRow("%s, unknown token", qPrintable(nsp)) << nsp << Token::unknown;
            QTest::addRow("%s, no token", qPrintable(nsp)) << nsp << Token::none;
        }
    }

    void channelsAdmitOnlyACurrentAccessToken() {
        QFETCH(QString, nsp);
        QFETCH(Token, token);
        signIn(u"773000001"_s);
        // Read before the expiry below. In the expired row the string sent is therefore the real
        // token, which the server has stopped accepting.
        std::optional<QString> sent = awaitTask(_client->storage.authToken());
        if (token == Token::expired)
            awaitTask(_standin->expireAccessToken(u"773000001"_s));
        if (token == Token::unknown)
            sent = u"not-a-token"_s;
        // Leaves the optional empty, so the handshake carries no token field at all, as opposed to
        // an empty one.
        if (token == Token::none)
            sent.reset();

        QUrl url = _standin->config().socketUrl;
        // The path of the address names the channel to join.
        url.setPath(nsp);
        socketio::ClientOptions options;
        options.tls = _standin->config().tls;
        options.auth = [sent]() -> QCoro::Task<QJsonObject> {
            QJsonObject auth;
            if (sent)
                auth.insert(u"token"_s, *sent);
            co_return auth;
        };
        socketio::Client client(url, options);
        // The spies are in place before open(), so neither outcome can be missed.
        QSignalSpy connected(&client, &socketio::Client::connected);
        QSignalSpy refused(&client, &socketio::Client::connectError);
        client.open();

        if (token == Token::current) {
            QTRY_COMPARE(connected.size(), 1);
            QCOMPARE(refused.size(), 0);
        } else {
            QTRY_COMPARE(refused.size(), 1);
            QCOMPARE(refused[0][0].value<QJsonValue>()[u"message"_s].toString(), u"unauthorized"_s);
            // A refusal is final for this client: it must not stay active and go on trying by
            // itself.
            QVERIFY(!client.isActive());
            QCOMPARE(connected.size(), 0);
        }
        client.close();
    }

    // A redirect is followed only within the platform's origin; the bearer token never reaches another server.
    void redirectsStayWithinTheOrigin_data() {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("to another origin") << true;
        QTest::newRow("within the origin") << false;
    }
    void redirectsStayWithinTheOrigin() {
        QFETCH(bool, elsewhere);
        signIn(u"772000001"_s);
        // The address of a second server that records what it receives, so the test can tell
        // whether anything arrived there.
        const QString target = awaitTask(_standin->redirectTarget());
        const QUrl here = _standin->config().socketUrl;
        const QString location = (elsewhere ? target : here.toString()) + u"/api/v1/auth/password/status"_s;
        // Scripted for one answer only: the request that follows the redirect within the origin
        // asks for the same path and has to get the ordinary 200.
        awaitTask(_standin->script({{u"method"_s, u"GET"_s},
                                    {u"path"_s, u"/auth/password/status"_s},
                                    {u"status"_s, 307},
                                    {u"location"_s, location}}));

        const auto failure = failureOf<ApiException>(_client->api.get(u"/auth/password/status"_s));
        if (elsewhere) {
            QVERIFY(failure.has_value());
            // The redirect is reported as a failure of its own kind instead of being followed, and
            // the second server must have received nothing.
            QCOMPARE(failure->kind(), ApiException::Kind::incomplete);
            QCOMPARE(awaitTask(_standin->redirectTargetRequests()), QJsonArray());
        } else {
            QVERIFY(!failure.has_value());
            // (The connection the redirect went over may be closed by then: the request can go out twice.)
            const QJsonArray requests = awaitTask(_standin->requests(u"/auth/password/status"_s));
            // First and last are compared instead of the whole list, because a repeated request
            // may add entries in between.
            QCOMPARE(statuses(requests).first(), 307);
            QCOMPARE(statuses(requests).last(), 200);
            for (const auto& request : requests)
                QCOMPARE(request[u"headers"_s][u"authorization"_s].toString(), u"Bearer ***"_s);
        }
    }

    // The classroom channel's link drops while the access token expires: the reconnection is refused, the pair
    // is renewed through the client's shared renewal, and the channel comes back with the new token.
    void classroomChannelRenewsAfterARefusedReconnection() {
        signIn(u"773000001"_s);
        SocketServiceTiming timing;
        // A short delay without random spread keeps the reconnection quick and evenly timed.
        timing.client.reconnectionDelay = std::chrono::milliseconds(10);
        timing.client.randomizationFactor = 0;
        SocketService channel(_client->storage, _client->api, timing);
        QSignalSpy down(&channel, &SocketService::channelDown);
        int rejoins = 0;
        awaitTask(channel.connect([&rejoins] { ++rejoins; }));
        QTRY_VERIFY(channel.isConnected());
        // Kept to show at the end that the stored token was replaced.
        const QString before = awaitTask(_client->storage.authToken()).value();

        // The expiry has to come before the links are dropped; otherwise the reconnection could
        // succeed with the old token and no renewal would take place.
        awaitTask(_standin->expireAccessToken(u"773000001"_s));
        awaitTask(_standin->clearRequests());
        awaitTask(_standin->dropClassroomLinks());
        // The rejoin is waited for, not isConnected(), which may still be true just after the
        // links were dropped.
        QTRY_COMPARE(rejoins, 1);
        QVERIFY(channel.isConnected());
        // The refusal is settled inside the service: the channel is not reported as down, since
        // the renewal brings it back.
        QCOMPARE(down.size(), 0);
        // Exactly one successful renewal, although it was set off by the channel and not by an
        // HTTP call.
        QCOMPARE(statuses(awaitTask(_standin->requests(u"/auth/refresh"_s))), QList<int>{200});
        QVERIFY(awaitTask(_client->storage.authToken()).value() != before);
        QCOMPARE(_sessionsExpired, 0);
        // Closes the link while the storage and the client that the service refers to still exist.
        channel.disconnect();
    }
};

// Runs on a QCoreApplication, as nothing here needs a window.
QTEST_GUILESS_MAIN(ApiClientE2eTest)
#include "tst_api_client_e2e.moc"
