#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The boundary between the application and the part of it that speaks HTTP, WebSocket and TLS over Qt Network.
// That part is a module of its own (data/app_network.so), loaded after the first frame, so that starting the
// program does not load Qt Network and what it needs (Kerberos, libproxy, the TLS back-end). Both sides are built
// together by the same compiler, so the interface is plain C++; the module stays loaded until the process ends.
// Everything here is used on the UI thread, and every callback comes on it.
namespace net {

// What a connection trusts: the system's roots plus these certificates (DER). The peer is always verified.
struct TlsSettings {
    QList<QByteArray> extraCaCertificates;

    bool operator==(const TlsSettings&) const = default;
};

// One HTTP exchange as the stack sends it.
struct Request {
    QByteArray method = "GET";
    QUrl url;
    QByteArray body; // sent when not empty
    // Streamed instead of `body` when set: open for reading, random access, its size() the Content-Length. The
    // exchange owns it from here on and deletes it once it has ended.
    std::unique_ptr<QIODevice> bodyDevice;
    QList<std::pair<QByteArray, QByteArray>> headers;
    TlsSettings tls;
    // Each phase may take this long; 0: no limit. Connecting ends with the TLS handshake or the first bytes of
    // the body, sending with the last of them, and receiving restarts with every byte that arrives.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // The whole exchange may take this long, however steadily bytes flow; 0: no limit.
    std::chrono::milliseconds totalTimeout{0};
    // Asked for every redirect (the target already resolved); a redirect refused ends the exchange. Without it no
    // redirect is followed.
    std::function<bool(const QUrl& target)> allowRedirect;
    int maxRedirects = 50;
    // A body announced (Content-Length) or received beyond this ends the exchange with Failure::tooLarge as soon
    // as it is seen; what arrives is counted as it is read, never buffered beyond the limit. 0: no limit.
    qint64 maxBodyBytes = 0;
    // Called as the request body goes out and as the answer's body comes in: bytes so far, and the total
    // (-1 when unknown).
    std::function<void(qint64 sent, qint64 total)> uploadProgress;
    std::function<void(qint64 received, qint64 total)> downloadProgress;
};

enum class Failure {
    none,
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    totalTimeout,
    badCertificate,
    cancel,
    connectionError,
    redirectRefused,
    tooLarge,
    // Any other failure of the transfer, a status of 4xx or 5xx among them.
    unknown,
};

struct Reply {
    // Set when the server answered, whatever the outcome.
    std::optional<int> status;
    QByteArray body;
    Failure failure = Failure::none;
    // The transfer's own words for the failure (may name the host, never a header).
    QString errorString;
};

// An exchange under way.
class Call {
public:
    virtual ~Call() = default;
    // Ends the exchange; its callback comes within this call, with Failure::cancel. Nothing once it has ended.
    virtual void abort() = 0;
};

// Exchanges over one connection pool. Destroying it drops the exchanges still under way without their callbacks.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // `done` comes once, never within this call (unless `abort` is called).
    virtual std::shared_ptr<Call> send(Request request, std::function<void(Reply)> done) = 0;
};

class WebSocket {
public:
    // What one connection accepts from its peer; a frame or a whole message beyond it closes the connection
    // (close code 1009) and `tooLarge` comes before `disconnected`. 0: Qt's own limit.
    struct Limits {
        qint64 maxFrameBytes = 0;
        qint64 maxMessageBytes = 0;
    };

    struct Events {
        std::function<void(const QString& text)> text;
        std::function<void(const QByteArray& data)> binary;
        // The connection ended (or never opened); comes once.
        std::function<void()> disconnected;
        // Before `disconnected`, when the transport failed; `remoteClosed` when the peer simply closed it.
        std::function<void(bool remoteClosed, const QString& message)> error;
        // The peer's certificate was refused; the handshake fails and `disconnected` follows.
        std::function<void(const QStringList& errors)> tlsErrors;
        // The peer sent a frame or message beyond the limits; the connection is being dropped.
        std::function<void()> tooLarge;
    };

    // Closes the connection at once, without events; safe from inside an event's callback.
    virtual ~WebSocket() = default;
    virtual void open(const QUrl& url) = 0;
    virtual void sendText(const QString& text) = 0;
    virtual bool isUnconnected() const = 0;
    // Hands what is written to the system and drops the connection; `disconnected` comes within the call.
    virtual void flushAndAbort() = 0;
};

class Stack {
public:
    virtual ~Stack() = default;
    virtual std::unique_ptr<HttpClient> httpClient() = 0;
    virtual std::unique_ptr<WebSocket> webSocket(TlsSettings tls, WebSocket::Events events,
                                                 WebSocket::Limits limits = {}) = 0;
};

// Resolved by name in the module; the stack lives as long as the process.
using StackEntry = Stack* (*)();
inline constexpr const char* kStackSymbol = "quorvane_network_stack";
// Beside the application library; without a suffix, which the loader adds by platform (.so, .dll).
inline constexpr const char* kStackModuleFile = "app_network";

} // namespace net
