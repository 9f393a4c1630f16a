// The real ApiClient, SecureStorageService and Socket.IO client against the platform stand-in: token renewal,
// the end of a session, lists read page by page, and the token check of the event channels.
#include "core/network/api_client.h"
#include "core/network/socketio/client.h"
#include "engine/channel_names.h"
#include "tests/e2e/standin.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kDemoPassword = u"demo-pass-2025"_s;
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

template <typename T> std::optional<ApiException> failureOf(QCoro::Task<T> task) {
    try {
        waitForTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Token)

class ApiClientE2eTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Standin> _standin;
    std::unique_ptr<StandinClient> _client;
    int _sessionsExpired = 0;

    // Signs in with the demo password through the client and stores the session as the application does.
    QJsonObject signIn(const QString& phone) {
        const auto data = waitForTask(_client->api.post(
            u"/auth/password/login"_s, QJsonObject{{u"phone"_s, phone}, {u"password"_s, kDemoPassword}}));
        const QJsonObject user = data.value()[u"user"_s].toObject();
        const QJsonObject tokens = data.value()[u"tokens"_s].toObject();
        waitForTask(_client->storage.saveSession(
            tokens[u"accessToken"_s].toString(), tokens[u"refreshToken"_s].toString(),
            user[u"role"_s].toString().toLower(), user[u"id"_s].toString(), user[u"isSupervisor"_s].toBool()));
        return user;
    }

private Q_SLOTS:
    void initTestCase() { _standin = std::make_unique<Standin>(); }

    void init() {
        waitForTask(_standin->reset());
        _client = std::make_unique<StandinClient>(*_standin);
        _sessionsExpired = 0;
        _client->api.onSessionExpired = [this] { ++_sessionsExpired; };
    }

    void cleanup() { _client.reset(); }

    void expiredTokenIsRenewedOnceAndEveryCallRetried_data() {
        QTest::addColumn<int>("callers");
        QTest::newRow("one call") << 1;
        QTest::newRow("three calls at once") << 3;
    }

    void expiredTokenIsRenewedOnceAndEveryCallRetried() {
        QFETCH(int, callers);
        signIn(u"771000001"_s);
        const QJsonObject before = waitForTask(_client->storage.readSession());
        waitForTask(_standin->expireAccessToken(u"771000001"_s));
        // The renewal answers late, so every caller's 401 arrives while it runs and has to share it.
        waitForTask(_standin->script({{u"method"_s, u"POST"_s}, {u"path"_s, u"/auth/refresh"_s}, {u"delayMs"_s, 200}}));
        waitForTask(_standin->clearRequests());

        const QList<qsizetype> sizes = waitForTask([](ApiClient* api, int n) -> QCoro::Task<QList<qsizetype>> {
            std::vector<QCoro::Task<std::optional<QJsonArray>>> calls;
            for (int i = 0; i < n; ++i)
                calls.push_back(api->getList(u"/students/me"_s));
            QList<qsizetype> result;
            for (auto& call : calls)
                result << (co_await call).value_or(QJsonArray()).size();
            co_return result;
        }(&_client->api, callers));

        QCOMPARE(sizes, QList<qsizetype>(callers, 2));
        const QJsonArray renewals = waitForTask(_standin->requests(u"/auth/refresh"_s));
        QCOMPARE(statuses(renewals), QList<int>{200});
        QVERIFY2(!renewals[0][u"headers"_s].toObject().contains(u"authorization"_s),
                 "the renewal is sent without a token");
        QList<int> expected = QList<int>(callers, 401) + QList<int>(callers, 200);
        QList<int> seen = statuses(waitForTask(_standin->requests(u"/students/me"_s)));
        std::sort(seen.begin(), seen.end(), std::greater<>());
        QCOMPARE(seen, expected);

        const QJsonObject after = waitForTask(_client->storage.readSession());
        QVERIFY(after[u"accessToken"_s].toString() != before[u"accessToken"_s].toString());
        QVERIFY(after[u"refreshToken"_s].toString() != before[u"refreshToken"_s].toString());
        QCOMPARE(after[u"userId"_s], before[u"userId"_s]);
        QCOMPARE(_sessionsExpired, 0);

        // The refresh token the renewal started from is used up.
        const auto reuse = failureOf(_client->api.post(
            u"/auth/refresh"_s, QJsonObject{{u"refreshToken"_s, before[u"refreshToken"_s].toString()}}));
        QVERIFY(reuse.has_value());
        QCOMPARE(reuse->statusCode(), std::optional<int>(401));
    }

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
            const QString stored = waitForTask(_client->storage.refreshToken()).value();
            waitForTask(_standin->postDirect(u"/auth/refresh"_s, {{u"refreshToken"_s, stored}}));
            waitForTask(_standin->expireAccessToken(u"771000002"_s));
            break;
        }
        case Ending::renewalRefused:
            waitForTask(
                _standin->script({{u"method"_s, u"POST"_s}, {u"path"_s, u"/auth/refresh"_s}, {u"status"_s, 403}}));
            waitForTask(_standin->expireAccessToken(u"771000002"_s));
            break;
        case Ending::retryRefusedAgain:
            waitForTask(_standin->script({{u"method"_s, u"GET"_s},
                                          {u"path"_s, u"/auth/password/status"_s},
                                          {u"times"_s, 2},
                                          {u"status"_s, 401},
                                          {u"body"_s, QJsonObject{{u"message"_s, message}}}}));
            break;
        }
        waitForTask(_standin->clearRequests());

        const auto failure = failureOf(_client->api.get(u"/auth/password/status"_s));

        QVERIFY(failure.has_value());
        QCOMPARE(failure->statusCode(), std::optional<int>(401));
        QCOMPARE(failure->message(), message);
        QCOMPARE(waitForTask(_client->storage.readSession()), QJsonObject());
        QCOMPARE(_sessionsExpired, 1);
        QCOMPARE(waitForTask(_standin->requests(u"/auth/refresh"_s)).size(), 1);
    }

    void childrenAreReadPageByPage_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("children");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("two children, one page") << u"demo"_s << u"771000001"_s << 2 << QStringList{u"1"_s};
        QTest::newRow("120 children, three pages")
            << u"bulk"_s << u"771000003"_s << 120 << QStringList{u"1"_s, u"2"_s, u"3"_s};
    }

    void childrenAreReadPageByPage() {
        QFETCH(QString, seed);
        QFETCH(QString, phone);
        QFETCH(int, children);
        QFETCH(QStringList, pages);
        waitForTask(_standin->reset(seed));
        signIn(phone);

        const QJsonArray list = waitForTask(_client->api.getList(u"/students/me"_s)).value_or(QJsonArray());

        QCOMPARE(list.size(), children);
        QSet<QString> ids;
        for (const auto& child : list)
            ids.insert(child[u"id"_s].toString());
        QCOMPARE(ids.size(), children);
        QStringList requestedPages;
        for (const auto& request : waitForTask(_standin->requests(u"/students/me"_s))) {
            const QJsonObject query = request[u"query"_s].toObject();
            QCOMPARE(query[u"pageSize"_s].toString(), u"50"_s);
            requestedPages << query[u"page"_s].toString();
        }
        QCOMPARE(requestedPages, pages);
    }

    void channelsAdmitOnlyACurrentAccessToken_data() {
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<Token>("token");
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
        std::optional<QString> sent = waitForTask(_client->storage.authToken());
        if (token == Token::expired)
            waitForTask(_standin->expireAccessToken(u"773000001"_s));
        if (token == Token::unknown)
            sent = u"not-a-token"_s;
        if (token == Token::none)
            sent.reset();

        QUrl url = _standin->config().socketUrl;
        url.setPath(nsp);
        socketio::ClientOptions options;
        options.sslConfiguration = _standin->config().sslConfiguration();
        options.auth = [sent]() -> QCoro::Task<QJsonObject> {
            QJsonObject auth;
            if (sent)
                auth.insert(u"token"_s, *sent);
            co_return auth;
        };
        socketio::Client client(url, options);
        QSignalSpy connected(&client, &socketio::Client::connected);
        QSignalSpy refused(&client, &socketio::Client::connectError);
        client.open();

        if (token == Token::current) {
            QTRY_COMPARE(connected.size(), 1);
            QCOMPARE(refused.size(), 0);
        } else {
            QTRY_COMPARE(refused.size(), 1);
            QCOMPARE(refused[0][0].value<QJsonValue>()[u"message"_s].toString(), u"unauthorized"_s);
            QVERIFY(!client.isActive());
            QCOMPARE(connected.size(), 0);
        }
        client.close();
    }
};

QTEST_GUILESS_MAIN(ApiClientE2eTest)
#include "tst_api_client_e2e.moc"
