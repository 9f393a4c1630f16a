/*
 * Runs a QHttpServer whose requests all end in _serve, which records them, looks up a handler and
 * sends its reply. Handlers are stored under a "METHOD path" key, the same key _serve builds from
 * the request once the API prefix is cut off. The recorded requests are what count and requestsTo
 * search afterwards. Replies can leave at once, after a timer, or stay unanswered while the fake
 * lives.
 */
#include "tests/support/http_fake.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>

namespace {
const QString kPrefix = QStringLiteral("/api/v1");
}

QJsonValue HttpFake::Request::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    // Undefined marks an empty body, malformed JSON or a bare scalar, so a test can tell these
    // from an empty object.
    return QJsonValue(QJsonValue::Undefined);
}

HttpFake::HttpFake() {
    // No route is registered on the server itself, so its missing handler receives every request.
    _server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        _serve(request, std::move(responder));
    });
}

HttpFake::~HttpFake() = default;

void HttpFake::useTls(const QByteArray& certificatePem, const QByteArray& keyPem) {
    // The key is read as RSA; a PEM key of another algorithm would load as a null key.
    _server.sslSetup(QSslCertificate(certificatePem, QSsl::Pem), QSslKey(keyPem, QSsl::Rsa, QSsl::Pem));
    _tls = true;
}

quint16 HttpFake::start() {
    // Port 0 lets the system pick a free port, so baseUrl is only useful after this call.
    _port = _server.listen(QHostAddress::LocalHost, 0);
    return _port;
}

QString HttpFake::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/api/v1")
        .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(_port);
}

void HttpFake::on(const QByteArray& method, const QString& path, Handler handler) {
    // Registering the same method and path again replaces the earlier handler, which lets a test
    // change an answer midway.
    _handlers.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void HttpFake::onJson(const QByteArray& method, const QString& path, int status, const QJsonValue& body) {
    on(method, path, [status, body](const Request&) { return json(status, body); });
}

HttpFake::Reply HttpFake::json(int status, const QJsonValue& body) {
    Reply reply;
    reply.status = status;
    // Only objects and arrays are written out; null or a scalar leaves the body empty, which suits
    // replies such as a 204.
    if (body.isObject())
        reply.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        reply.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return reply;
}

int HttpFake::count(const QByteArray& method, const QString& path) const {
    return requestsTo(method, path).size();
}

QList<HttpFake::Request> HttpFake::requestsTo(const QByteArray& method, const QString& path) const {
    QList<Request> matching;
    for (const Request& r : requests)
        if (r.method == method && r.path == path)
            matching << r;
    return matching;
}

void HttpFake::_serve(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    Request recorded;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        recorded.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        recorded.method = "POST";
        break;
    case QHttpServerRequest::Method::Put:
        recorded.method = "PUT";
        break;
    case QHttpServerRequest::Method::Patch:
        recorded.method = "PATCH";
        break;
    case QHttpServerRequest::Method::Delete:
        recorded.method = "DELETE";
        break;
    default:
        recorded.method = "OTHER";
        break;
    }
    recorded.path = request.url().path();
    // "/api/v1/me" becomes "/me"; a path without the prefix is kept whole.
    if (recorded.path.startsWith(kPrefix))
        recorded.path = recorded.path.mid(kPrefix.size());
    recorded.rawPath = request.url().path(QUrl::FullyEncoded).toLatin1();
    if (recorded.rawPath.startsWith(kPrefix.toLatin1()))
        recorded.rawPath = recorded.rawPath.mid(kPrefix.size());
    recorded.query = request.query();
    // Lower-casing makes lookups independent of how the client spells a name. When a header
    // repeats, the last value wins.
    for (const auto& [name, value] : request.headers())
        recorded.headers.insert(name.toLower(), value);
    recorded.body = request.body();
    // Recorded before the handler runs, so a handler that calls count already sees the current
    // request included.
    requests << recorded;

    Reply reply;
    const auto handler = _handlers.constFind(QString::fromLatin1(recorded.method) + QLatin1Char(' ') + recorded.path);
    if (handler == _handlers.cend())
        reply = json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no route")}});
    else
        reply = (*handler)(recorded);

    // The responder can only be moved, but the send lambda must be copyable and may outlive this
    // call, so it shares ownership.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (reply.never) {
        // Keeping the responder here holds the exchange open without an answer until the fake is
        // destroyed.
        _held << held;
        return;
    }
    auto send = [held, reply] {
        held->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    };
    // With this as the timer's context, a delayed reply is dropped if the fake is destroyed first.
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, send);
    else
        send();
}
