#pragma once

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/services/secure_storage_service.h"
#include "engine/channel_names.h"
#include "tests/support/fake_secure_storage.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <memory>

// The platform stand-in that the e2e fixture started (tools/platform-standin), and its control API.
// QUORVANE_STANDIN_DIR names the fixture's state folder: "url" holds the API base URL; over https,
// "tls/ca.pem" is the certificate to trust.
class Standin {
public:
    // Throws std::runtime_error when the fixture is not running.
    Standin();

    const ApiConfig& config() const { return _config; }

    // Back to a seed ("demo", "bulk"), without scripted answers or logged requests.
    QCoro::Task<> reset(QString seed = QStringLiteral("demo"));
    // The next calls of a method and path answer as `fault` says: {"method", "path", "times", "status", "body",
    // "delayMs", "location"}.
    QCoro::Task<> script(QJsonObject fault);
    QCoro::Task<> expireAccessToken(QString phone);
    // The API requests received since the last reset or clear, oldest first, for one path.
    QCoro::Task<QJsonArray> requests(QString path);
    QCoro::Task<> clearRequests();
    // A second server on another loopback port (another origin) for redirects: its origin, and what it has
    // received since the last reset.
    QCoro::Task<QString> redirectTarget();
    QCoro::Task<QJsonArray> redirectTargetRequests();

    // Closes the link of every classroom-channel connection, as a network drop would.
    QCoro::Task<> dropClassroomLinks();

    // Adds a notification for a user: {"userId" | "phone" | "academicId", "title", "body"?, "isAlert"?}.
    QCoro::Task<QJsonObject> addNotification(QJsonObject notice);

    // Any control route ("/sessions/end") with a JSON body; its JSON answer. GET sends no body.
    QCoro::Task<QJsonValue> control(QByteArray method, QString route, QJsonObject body = {});

    // A call to the API that bypasses the client under test, as another device of the same user would make.
    QCoro::Task<QJsonObject> postDirect(QString path, QJsonObject body);

private:
    QCoro::Task<QJsonValue> _send(QByteArray method, QUrl url, QJsonObject body);

    ApiConfig _config;
    QNetworkAccessManager _manager;
};

// The client side of an e2e test: an in-memory keychain, the storage over it and an ApiClient pointed at the
// stand-in, torn down in the reverse order.
struct StandinClient {
    std::unique_ptr<engine::Engine> engine = makeTestEngine();
    FakeSecureStorage keychain{*engine};
    SecureStorageService storage{engine->methodChannel(QString(engine::channels::secureStorage))};
    ApiClient api;

    explicit StandinClient(const Standin& standin)
        : api(standin.config(), storage) {}
};

// Where every e2e test starts: the stand-in back at a seed (no scripted answers, an empty request log) and a
// fresh client stack over it. Make one per test function (init) and drop it in cleanup.
struct StandinFixture {
    Standin standin;
    StandinClient client{standin};

    explicit StandinFixture(const QString& seed = QStringLiteral("demo"));
    StandinFixture(const StandinFixture&) = delete;
    StandinFixture& operator=(const StandinFixture&) = delete;
};
