#include "tests/support/standin.h"

#include "core/network/stack/qt_network_stack.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

ApiConfig configFromFixture() {
    const QString dir = qEnvironmentVariable("QUORVANE_STANDIN_DIR");
    QFile urlFile(dir + u"/url"_s);
    // With the variable unset the path would be "/url" at the file system root, so an empty folder
    // is refused before any open.
    if (dir.isEmpty() || !urlFile.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the platform stand-in is not running: run these tests through ctest -L e2e");
    }
    const QString url = QString::fromUtf8(urlFile.readAll()).trimmed();
    const bool tls = url.startsWith(u"https:"_s);
    // The certificate path is passed on only for an https URL; plain http gets an empty string.
    return ApiConfig::fromSettings(url, tls ? dir + u"/tls/ca.pem"_s : QString());
}

} // namespace

Standin::Standin()
    : _config(configFromFixture()) {}

// The parameters are taken by value because the coroutine still reads method and url after it has
// been suspended, when a caller's temporaries may be gone.
QCoro::Task<QJsonValue> Standin::_send(QByteArray method, QUrl url, QJsonObject body) {
    QNetworkRequest request(url);
    request.setSslConfiguration(net::qt::sslConfiguration(_config.tls));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A GET drops whatever body it was given, so callers can pass an empty object.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The unique_ptr frees the reply on both the normal and the throwing way out.
    std::unique_ptr<QNetworkReply> reply(_manager.sendCustomRequest(request, method, payload));
    co_await reply.get();
    const QByteArray answer = reply->readAll();
    // Qt reports HTTP statuses of 400 and above as errors too, so the server's answer is added to
    // the message to show its reason.
    if (reply->error() != QNetworkReply::NoError) {
        throw std::runtime_error(
            u"%1 %2 failed: %3 %4"_s
                .arg(QString::fromLatin1(method), url.path(), reply->errorString(), QString::fromUtf8(answer))
                .toStdString());
    }
    // Whatever is not an array becomes an object, so an empty or unreadable answer yields an empty
    // object rather than an error.
    co_return QJsonDocument::fromJson(answer).isArray() ? QJsonValue(QJsonDocument::fromJson(answer).array())
                                                        : QJsonValue(QJsonDocument::fromJson(answer).object());
}

namespace {

QUrl controlUrl(const ApiConfig& config, const QString& route) {
    // Starts from a copy of the socket URL for its host and port; setPath replaces its whole path,
    // so "/reset" gives "/_control/reset".
    QUrl url = config.socketUrl;
    url.setPath(u"/_control"_s + route);
    return url;
}

} // namespace

QCoro::Task<> Standin::reset(QString seed) {
    QJsonObject body;
    body.insert(u"seed"_s, seed);
    co_await _send("POST"_ba, controlUrl(_config, u"/reset"_s), body);
}

QCoro::Task<> Standin::script(QJsonObject fault) {
    co_await _send("POST"_ba, controlUrl(_config, u"/faults"_s), fault);
}

QCoro::Task<> Standin::expireAccessToken(QString phone) {
    QJsonObject body;
    body.insert(u"phone"_s, phone);
    co_await _send("POST"_ba, controlUrl(_config, u"/expire-token"_s), body);
}

QCoro::Task<QJsonArray> Standin::requests(QString path) {
    QUrl url = controlUrl(_config, u"/requests"_s);
    QUrlQuery query;
    query.addQueryItem(u"path"_s, path);
    url.setQuery(query);
    // toArray gives an empty array when the answer is not one, so a wrong kind of answer looks
    // like no requests.
    co_return (co_await _send("GET"_ba, url, QJsonObject())).toArray();
}

QCoro::Task<> Standin::clearRequests() {
    co_await _send("DELETE"_ba, controlUrl(_config, u"/requests"_s), QJsonObject());
}

QCoro::Task<QString> Standin::redirectTarget() {
    const QJsonValue answer = co_await _send("POST"_ba, controlUrl(_config, u"/redirect-target"_s), QJsonObject());
    co_return answer.toObject().value(u"origin"_s).toString();
}

QCoro::Task<QJsonArray> Standin::redirectTargetRequests() {
    co_return (co_await _send("GET"_ba, controlUrl(_config, u"/redirect-target/requests"_s), QJsonObject())).toArray();
}

QCoro::Task<> Standin::dropClassroomLinks() {
    co_await _send("POST"_ba, controlUrl(_config, u"/sessions/drop-links"_s), QJsonObject());
}

QCoro::Task<QJsonObject> Standin::addNotification(QJsonObject notice) {
    co_return (co_await _send("POST"_ba, controlUrl(_config, u"/notifications"_s), notice)).toObject();
}

QCoro::Task<QJsonValue> Standin::control(QByteArray method, QString route, QJsonObject body) {
    // The query is split off because setPath would encode the question mark as part of the path.
    // "/requests?path=/me" becomes the route "/requests" and the query "path=/me".
    QUrl url = controlUrl(_config, route.section(u'?', 0, 0));
    if (route.contains(u'?'))
        url.setQuery(route.section(u'?', 1));
    co_return co_await _send(method, url, body);
}

QCoro::Task<QJsonObject> Standin::postDirect(QString path, QJsonObject body) {
    co_return (co_await _send("POST"_ba, _config.urlFor(path), body)).toObject();
}

StandinFixture::StandinFixture(const QString& seed) {
    // The members are already built here, and waiting for the reset means a test starts only once
    // the server has answered it. A failed reset throws out of the constructor.
    awaitTask(standin.reset(seed));
}
