#include "core/network/http_transport.h"

#include "core/utils/logging.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Watches one reply and aborts it when a phase takes too long: connecting, sending the body (when a send
// time-out is set), or waiting between received bytes.
class ReplyDeadline : public QObject {
public:
    ReplyDeadline(QNetworkReply* reply, const HttpRequest& request)
        : QObject(reply)
        , _reply(reply) {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            _expired = _phase;
            _reply->abort();
        });
        _sendTimeout = request.sendTimeout;
        _receiveTimeout = request.receiveTimeout;
        _arm(Phase::connecting, request.connectTimeout);

        auto connected = [this] {
            if (_phase == Phase::connecting)
                _afterConnect();
        };
        QObject::connect(reply, &QNetworkReply::encrypted, this, connected);
        QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (_phase == Phase::connecting && sent > 0)
                _afterConnect();
            else if (_phase == Phase::sending)
                _arm(Phase::sending, _sendTimeout);
            else if (_phase == Phase::receiving)
                _arm(Phase::receiving, _receiveTimeout);
        });
        QObject::connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (_phase == Phase::connecting || _phase == Phase::sending)
                _arm(Phase::receiving, _receiveTimeout);
        });
        auto received = [this] {
            if (_phase != Phase::done)
                _arm(Phase::receiving, _receiveTimeout);
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, received);
        QObject::connect(reply, &QNetworkReply::downloadProgress, this, received);
        QObject::connect(reply, &QNetworkReply::finished, this, [this] {
            _phase = Phase::done;
            _timer.stop();
        });
    }

    enum class Phase { connecting, sending, receiving, done, none };
    Phase expired() const { return _expired; }

private:
    void _afterConnect() {
        if (_sendTimeout.count() > 0)
            _arm(Phase::sending, _sendTimeout);
        else
            _arm(Phase::receiving, _receiveTimeout);
    }
    void _arm(Phase phase, std::chrono::milliseconds timeout) {
        _phase = phase;
        if (timeout.count() > 0)
            _timer.start(timeout);
        else
            _timer.stop();
    }

    QNetworkReply* _reply;
    QTimer _timer;
    Phase _phase = Phase::none;
    Phase _expired = Phase::none;
    std::chrono::milliseconds _sendTimeout{0};
    std::chrono::milliseconds _receiveTimeout{0};
};

HttpFailureType classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureType::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureType::cancel;
    case QNetworkReply::TimeoutError:
        return HttpFailureType::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureType::connectionError;
    default:
        return HttpFailureType::unknown;
    }
}

QUrl originOf(const QUrl& url) {
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    origin.setPort(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    return origin;
}

const char* const kRedirectRefused = "quorvaneRedirectRefused";
const QString kRedirectRefusedMessage = QStringLiteral("redirect to another origin refused");

QString queryValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

QString apiPath(std::initializer_list<QString> segments) {
    QString path;
    for (const QString& segment : segments)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return path;
}

void HttpRequest::removeHeader(const QByteArray& name) {
    headers.removeIf([&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

HttpFailure::HttpFailure(HttpFailureType type, HttpRequest request, std::optional<HttpResponse> response,
                         QString message)
    : _type(type)
    , _request(std::move(request))
    , _response(std::move(response))
    , _message(std::move(message))
    , _what(QStringLiteral("HTTP %1 %2 failed: %3")
                .arg(QString::fromLatin1(_request.method), _request.path, _message)
                .toStdString()) {}

HttpTransport::HttpTransport(QUrl baseUrl, LazySslConfiguration ssl)
    : _baseUrl(std::move(baseUrl))
    , _origin(originOf(_baseUrl))
    , _ssl(std::move(ssl)) {
    _manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    _manager.setAutoDeleteReplies(false);
}

QUrl HttpTransport::urlFor(const HttpRequest& request) const {
    QUrl url = _baseUrl;
    // The path arrives percent-encoded (apiPath): tolerant mode keeps "%2F" and "%25" as they are.
    url.setPath(_baseUrl.path(QUrl::FullyEncoded) + request.path, QUrl::TolerantMode);
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        for (auto it = request.query.cbegin(); it != request.query.cend(); ++it) {
            if (it.value().isNull())
                continue;
            if (it.value().typeId() == QMetaType::QVariantList || it.value().typeId() == QMetaType::QStringList) {
                for (const QVariant& item : it.value().toList())
                    query.addQueryItem(it.key(), queryValue(item));
            } else {
                query.addQueryItem(it.key(), queryValue(it.value()));
            }
        }
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
    QNetworkRequest nr(urlFor(request));
    nr.setSslConfiguration(_ssl.get());
    nr.setTransferTimeout(0); // ReplyDeadline owns the time-outs
    nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    nr.setRawHeader("Accept", "application/json");
    if (!request.contentType.isEmpty())
        nr.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto& [name, value] : request.headers)
        nr.setRawHeader(name, value);

    // Without a body no upload device is made, so the reply reports the request as sent and the receive
    // time-out takes over from the connect time-out.
    QPointer<QNetworkReply> reply = request.body.isEmpty()
                                        ? _manager.sendCustomRequest(nr, request.method)
                                        : _manager.sendCustomRequest(nr, request.method, request.body);
    auto* deadline = new ReplyDeadline(reply, request);
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply = reply.data(), origin = _origin](const QUrl& to) {
                         const QUrl target = reply->url().resolved(to);
                         if (originOf(target) == origin) {
                             Q_EMIT reply->redirectAllowed();
                             return;
                         }
                         qCWarning(lcHttp).noquote() << "refused a redirect of" << reply->url().path()
                                                     << "to another origin:" << originOf(target).toString();
                         reply->setProperty(kRedirectRefused, true);
                         reply->abort();
                     });
    co_await reply.data();

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<HttpResponse> response;
    if (statusAttribute.isValid()) {
        response.emplace();
        response->status = statusAttribute.toInt();
        response->body = reply->readAll();
        if (!request.rawBody && !response->body.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(response->body, &error);
            if (error.error == QJsonParseError::NoError)
                response->json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
    }

    const auto networkError = reply->error();
    if (response && response->status >= 200 && response->status < 300 && networkError == QNetworkReply::NoError &&
        deadline->expired() == ReplyDeadline::Phase::none)
        co_return std::move(*response);

    if (reply->property(kRedirectRefused).toBool()) {
        throw HttpFailure(HttpFailureType::unknown, std::move(request), std::nullopt, kRedirectRefusedMessage);
    }

    HttpFailureType type;
    switch (deadline->expired()) {
    case ReplyDeadline::Phase::connecting:
        type = HttpFailureType::connectionTimeout;
        break;
    case ReplyDeadline::Phase::sending:
        type = HttpFailureType::sendTimeout;
        break;
    case ReplyDeadline::Phase::receiving:
        type = HttpFailureType::receiveTimeout;
        break;
    default:
        type = response ? HttpFailureType::badResponse : classify(networkError);
        break;
    }
    if (type != HttpFailureType::badResponse)
        response.reset();
    const QString message = type == HttpFailureType::badResponse
                                ? QStringLiteral("HTTP status %1").arg(response->status)
                                : reply->errorString();
    throw HttpFailure(type, std::move(request), std::move(response), message);
}

QByteArray HttpTransport::encodeForm(const FormData& form, QByteArray& contentType) {
    const QByteArray boundary = "----quorvane" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    contentType = "multipart/form-data; boundary=" + boundary;
    auto quoted = [](const QString& text) {
        QByteArray out = text.toUtf8();
        out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "%0D").replace('\n', "%0A");
        return out;
    };
    QByteArray body;
    for (const auto& [name, value] : form.fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(name) + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    for (const FormFile& file : form.files) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(file.field) +
                "\"; filename=\"" + quoted(file.fileName) + "\"\r\nContent-Type: " + file.contentType.toUtf8() +
                "\r\n\r\n";
        body += file.bytes + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}
