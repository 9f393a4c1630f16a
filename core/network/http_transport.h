#pragma once

#include "core/network/stack/network_stack.h"
#include "core/network/transfer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

// A request path from its segments, each percent-encoded once, so that a "/", "%" or blank inside an id stays
// part of that id: apiPath({"students", id, "regenerate-code"}) gives "/students/a%2Fb/regenerate-code".
QString apiPath(std::initializer_list<QString> segments);

// One request to the platform, relative to the API base URL.
struct FormData;

struct HttpRequest {
    QByteArray method = "GET";
    // Below the base URL and already percent-encoded, e.g. "/auth/otp/send"; paths with ids come from apiPath.
    QString path;
    QVariantMap query;
    QByteArray body;
    QByteArray contentType; // empty: no body
    QList<std::pair<QByteArray, QByteArray>> headers;
    QVariantMap extra;    // per-request values that travel with the request (e.g. "authRetried")
    bool rawBody = false; // keep the body as bytes, do not decode JSON

    // Sent as multipart/form-data instead of `body`, read as it goes out (the transport sets its Content-Type).
    std::shared_ptr<const FormData> form;

    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds sendTimeout{0}; // 0: none
    std::chrono::milliseconds receiveTimeout{35000};
    // The whole exchange, however steadily bytes flow; 0: none.
    std::chrono::milliseconds totalTimeout{0};
    // An answer's body beyond this fails the request (HttpFailureType::tooLarge) as soon as it is announced or
    // seen; 0: none.
    qint64 maxBodyBytes = 0;
    // The caller's handle: progress, and cancellation (HttpFailureType::cancel).
    Transfer transfer;

    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    // The decoded body; undefined when the body is empty, raw or not JSON.
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
};

enum class HttpFailureType {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    totalTimeout, // the whole exchange took longer than its total time
    badCertificate,
    badResponse, // a response with a status outside 2xx
    cancel,      // cancelled by the caller (Transfer::cancel)
    connectionError,
    tooLarge,    // the answer's body is larger than the request allows
    fileChanged, // a file of the form vanished or changed after it was chosen
    unknown,
};

// A request that did not produce a 2xx response.
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureType type, HttpRequest request, std::optional<HttpResponse> response, QString message);

    HttpFailureType type() const { return _type; }
    const HttpRequest& request() const { return _request; }
    const std::optional<HttpResponse>& response() const { return _response; }
    std::optional<int> status() const { return _response ? std::optional<int>(_response->status) : std::nullopt; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    HttpFailureType _type;
    HttpRequest _request;
    std::optional<HttpResponse> _response;
    QString _message;
    std::string _what;
};

// Multipart form data: text fields and files, encoded by HttpTransport::encodeForm or streamed (FormBody).
struct FormFile {
    QString field;
    QString fileName;
    QByteArray bytes;
    QString contentType = QStringLiteral("application/octet-stream");
    // Read from this file as it is sent instead of `bytes`, when set. `size` and `modified` are the file's as it
    // was chosen: a file that is gone or no longer matches them fails the request (HttpFailureType::fileChanged).
    QString path;
    qint64 size = -1;   // -1: taken from the file when the request is sent
    QDateTime modified; // invalid: not checked
};

struct FormData {
    QList<std::pair<QString, QString>> fields;
    QList<FormFile> files;
};

namespace net {
class StackLoader;
}

// Sends requests over the network stack with the connect / send / receive time-outs of each request. The first
// request waits for the stack when it is still loading.
// Redirects are followed only within the base URL's origin (scheme, host and port): the request's headers,
// the bearer token among them, never go to another server. A redirect elsewhere fails the request.
// Destroying the transport drops the requests under way: their coroutines are never resumed.
class HttpTransport {
public:
    // `loader`: the application's (net::StackLoader::global()) when not given.
    HttpTransport(QUrl baseUrl, net::TlsSettings tls, net::StackLoader* loader = nullptr);
    ~HttpTransport();

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QUrl urlFor(const HttpRequest& request) const;

    // Returns the body and sets `contentType` to multipart/form-data with its boundary; files given by path are
    // read whole (throws FormFileChanged when one no longer matches the form).
    static QByteArray encodeForm(const FormData& form, QByteArray& contentType);

private:
    QUrl _baseUrl;
    QUrl _origin;
    net::TlsSettings _tls;
    net::StackLoader& _loader;
    // Made with the first request, once the stack is there.
    std::unique_ptr<net::HttpClient> _client;
    // Cleared when the transport goes, so a request that waited for the stack leaves it alone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
