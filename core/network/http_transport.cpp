/*
 * Sends an HttpRequest through the network stack and returns the response for a 2xx status; other
 * outcomes are thrown as HttpFailure. send waits for the stack when it has no client yet, copies
 * the request into a net::Request, adds the redirect rule, form body and progress callback, then
 * awaits the reply and sorts it into a result or a failure type. Because the coroutine may outlast
 * the transport, it watches the shared _alive flag and works on its own copies after the last
 * wait.
 */
#include "core/network/http_transport.h"

#include "core/network/form_body.h"
#include "core/network/stack/reply_awaiter.h"
#include "core/network/stack/stack_loader.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <coroutine>

namespace {

QUrl originOf(const QUrl& url) {
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    origin.setPort(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    return origin;
}

const QString kRedirectRefusedMessage = QStringLiteral("redirect to another origin refused");

QString queryValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

// Encodes each segment by itself, so a slash inside an id does not split the path: "files" and
// "a/b" give "/files/a%2Fb". An empty segment leaves a bare slash.
QString apiPath(std::initializer_list<QString> segments) {
    QString path;
    for (const QString& segment : segments)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return path;
}

void HttpRequest::removeHeader(const QByteArray& name) {
    // Removes repeated headers of that name too, whereas setHeader replaces the value of the first
    // match and leaves it in its place.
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

// An absent header and one with an empty value both read as empty.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// _what is put together from the members, since the parameters have been moved from. It names the
// method and path but does not add the query.
HttpFailure::HttpFailure(HttpFailureType type, HttpRequest request, std::optional<HttpResponse> response,
                         QString message)
    : _type(type)
    , _request(std::move(request))
    , _response(std::move(response))
    , _message(std::move(message))
    , _what(QStringLiteral("HTTP %1 %2 failed: %3")
                .arg(QString::fromLatin1(_request.method), _request.path, _message)
                .toStdString()) {}

// A null loader selects the global one.
HttpTransport::HttpTransport(QUrl baseUrl, net::TlsSettings tls, net::StackLoader* loader)
    : _baseUrl(std::move(baseUrl))
    , _origin(originOf(_baseUrl))
    , _tls(std::move(tls))
    , _loader(loader ? *loader : net::StackLoader::global()) {}

// send holds its own shared pointer to this flag, so it can still read it after the transport is
// destroyed.
HttpTransport::~HttpTransport() {
    *_alive = false;
}

QUrl HttpTransport::urlFor(const HttpRequest& request) const {
    QUrl url = _baseUrl;
    // The path arrives percent-encoded (apiPath): tolerant mode keeps "%2F" and "%25" as they are.
    url.setPath(_baseUrl.path(QUrl::FullyEncoded) + request.path, QUrl::TolerantMode);
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        for (auto it = request.query.cbegin(); it != request.query.cend(); ++it) {
            // A null value leaves its key out of the query.
            if (it.value().isNull())
                continue;
            // A list repeats its key: "id" with 1 and 2 gives "id=1&id=2", and an empty list adds
            // nothing.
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

namespace {

HttpFailureType failureType(net::Failure failure) {
    switch (failure) {
    case net::Failure::connectionTimeout:
        return HttpFailureType::connectionTimeout;
    case net::Failure::sendTimeout:
        return HttpFailureType::sendTimeout;
    case net::Failure::receiveTimeout:
        return HttpFailureType::receiveTimeout;
    case net::Failure::totalTimeout:
        return HttpFailureType::totalTimeout;
    case net::Failure::tooLarge:
        return HttpFailureType::tooLarge;
    case net::Failure::badCertificate:
        return HttpFailureType::badCertificate;
    case net::Failure::cancel:
        return HttpFailureType::cancel;
    case net::Failure::connectionError:
        return HttpFailureType::connectionError;
    // Takes in none and redirectRefused as well; send deals with a refused redirect before it asks
    // for a type.
    default:
        return HttpFailureType::unknown;
    }
}

bool isTimeout(net::Failure failure) {
    return failure == net::Failure::connectionTimeout || failure == net::Failure::sendTimeout ||
           failure == net::Failure::receiveTimeout || failure == net::Failure::totalTimeout;
}

const QString kCancelledMessage = QStringLiteral("cancelled by the caller");

} // namespace

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
    // Copied before the first wait, because _alive itself belongs to the transport and may be gone
    // afterwards.
    const std::shared_ptr<bool> alive = _alive;
    if (request.transfer.isCancelled())
        throw HttpFailure(HttpFailureType::cancel, std::move(request), std::nullopt, kCancelledMessage);
    if (!_client) {
        net::Stack* stack = co_await _loader.ready();
        if (!*alive)
            co_await std::suspend_always{}; // the transport is gone: never resumed
        if (!stack)
            throw HttpFailure(HttpFailureType::connectionError, std::move(request), std::nullopt,
                              QStringLiteral("the network stack is not available: %1").arg(_loader.error()));
        // Another send may have set the client while this one waited, so it is tested again.
        if (!_client)
            _client = stack->httpClient();
        // The caller may have cancelled during the wait; nothing has been sent so far.
        if (request.transfer.isCancelled())
            throw HttpFailure(HttpFailureType::cancel, std::move(request), std::nullopt, kCancelledMessage);
    }

    net::Request exchange;
    exchange.method = request.method;
    exchange.url = urlFor(request);
    exchange.body = request.body;
    exchange.tls = _tls;
    exchange.connectTimeout = request.connectTimeout;
    exchange.sendTimeout = request.sendTimeout;
    exchange.receiveTimeout = request.receiveTimeout;
    exchange.totalTimeout = request.totalTimeout;
    exchange.maxBodyBytes = request.maxBodyBytes;
    exchange.headers.emplaceBack("Accept", "application/json");
    if (!request.contentType.isEmpty())
        exchange.headers.emplaceBack("Content-Type", request.contentType);
    exchange.headers.append(request.headers);
    // Captures copies of the origin and URL, not the transport, so the rule does not depend on the
    // transport's lifetime. A move from https to http on the same host is refused too, as the
    // scheme and port differ. The log line gets the path and the target's origin, without their
    // queries.
    exchange.allowRedirect = [origin = _origin, from = exchange.url](const QUrl& target) {
        if (originOf(target) == origin)
            return true;
        qCWarning(lcHttp).noquote() << "refused a redirect of" << from.path()
                                    << "to another origin:" << originOf(target).toString();
        return false;
    };

    // The call under way, for the caller's cancel and for a file that changes while it is read.
    auto call = std::make_shared<std::shared_ptr<net::Call>>();
    // Shared between this coroutine and the onChanged callback; it stays empty unless a file
    // changed during a read.
    const auto changedFile = std::make_shared<QString>();
    if (request.form) {
        const QByteArray boundary = FormBody::makeBoundary();
        std::unique_ptr<FormBody> device;
        try {
            device = std::make_unique<FormBody>(*request.form, boundary);
        } catch (const FormFileChanged&) {
            // No call has been started yet, so the failure goes straight to the caller.
            throw HttpFailure(HttpFailureType::fileChanged, std::move(request), std::nullopt,
                              QStringLiteral("a file of the form is gone or changed since it was chosen"));
        }
        // A type given by the caller would lack this form's boundary, and the server could not
        // split the body.
        exchange.headers.removeIf(
            [](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        exchange.headers.emplaceBack("Content-Type", FormBody::contentType(boundary));
        // The read that notices the change runs inside the network stack: the exchange ends from the event loop.
        device->onChanged = [call, changedFile, body = device.get()] {
            *changedFile = body->changedFile();
            // The lambda is made before the call exists and looks into the shared box only when it
            // runs. The weak pointer turns the queued abort into nothing if the call has been
            // released by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak = std::weak_ptr<net::Call>(*call)] {
                    if (const auto c = weak.lock())
                        c->abort();
                },
                Qt::QueuedConnection);
        };
        exchange.bodyDevice = std::move(device);
    }
    const Transfer transfer = request.transfer;
    auto progress = [transfer](qint64 done, qint64 total) {
        // Qt reports 0 of 0 once an upload is over; that says nothing.
        if (done != 0 || total != 0)
            transfer.report(done, total);
    };
    // Progress is reported in one direction only: upload when there is something to send,
    // otherwise download.
    if (request.form || !request.body.isEmpty())
        exchange.uploadProgress = progress;
    else
        exchange.downloadProgress = progress;

    auto sent = net::sendAndWait(*_client, std::move(exchange), call.get());
    // Reads *call at once, so sendAndWait must have stored the call by the time it returns.
    // Holding it weakly keeps the transfer from prolonging the call's life.
    transfer.setAbort([weak = std::weak_ptr<net::Call>(*call)] {
        if (const auto c = weak.lock())
            c->abort();
    });
    net::Reply reply = co_await std::move(sent);
    // From here on only locals are used, so the transport may already be destroyed.
    transfer.end();

    std::optional<HttpResponse> response;
    if (reply.status) {
        response.emplace();
        response->status = *reply.status;
        response->body = std::move(reply.body);
        // A body that is not JSON is no failure here: json is left unset and the bytes stay in
        // body. rawBody skips the attempt.
        if (!request.rawBody && !response->body.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(response->body, &error);
            if (error.error == QJsonParseError::NoError)
                response->json = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
    }

    // The status alone is not enough: a 200 whose body went over the limit carries tooLarge and
    // must not pass as a success.
    if (response && response->status >= 200 && response->status < 300 && reply.failure == net::Failure::none)
        co_return std::move(*response);

    // Thrown without the response, so the caller does not see the redirect's status.
    if (reply.failure == net::Failure::redirectRefused)
        throw HttpFailure(HttpFailureType::unknown, std::move(request), std::nullopt, kRedirectRefusedMessage);
    // Tested before the cancel below, because a changed file also ends the call through abort()
    // and could pass for a cancel.
    if (!changedFile->isEmpty())
        throw HttpFailure(HttpFailureType::fileChanged, std::move(request), std::nullopt,
                          QStringLiteral("a file of the form changed while it was sent"));
    // A cancel that the caller did not ask for is reported below with the same type but the
    // reply's own error text.
    if (reply.failure == net::Failure::cancel && transfer.isCancelled())
        throw HttpFailure(HttpFailureType::cancel, std::move(request), std::nullopt, kCancelledMessage);

    // A phase that ran out of time, a body over the limit or a cancel counts as such even when the server had
    // begun to answer.
    const bool overrides =
        isTimeout(reply.failure) || reply.failure == net::Failure::tooLarge || reply.failure == net::Failure::cancel;
    // A 404 without a failure becomes badResponse; a 200 followed by receiveTimeout becomes
    // receiveTimeout; with no status at all the stack's failure decides.
    const HttpFailureType type = overrides || !response ? failureType(reply.failure) : HttpFailureType::badResponse;
    // Only badResponse carries a response, so a half-received answer never reaches the caller.
    if (type != HttpFailureType::badResponse)
        response.reset();
    const QString message = type == HttpFailureType::badResponse
                                ? QStringLiteral("HTTP status %1").arg(response->status)
                                : reply.errorString;
    throw HttpFailure(type, std::move(request), std::move(response), message);
}

// Builds the whole body in memory with the same FormBody that send streams from. contentType
// receives the matching boundary and must go out with the returned bytes. Unlike in send, a
// FormFileChanged from the constructor passes through to the caller unchanged.
QByteArray HttpTransport::encodeForm(const FormData& form, QByteArray& contentType) {
    const QByteArray boundary = FormBody::makeBoundary();
    contentType = FormBody::contentType(boundary);
    FormBody body(form, boundary);
    return body.readAll();
}
