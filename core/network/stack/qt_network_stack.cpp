#include "core/network/stack/qt_network_stack.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>

namespace net::qt {
namespace {

// How much of an answer Qt holds for us before it stops reading from the connection: what arrives is taken out
// and counted in steps of this size, so that a body over its limit is never held whole.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Watches one reply and aborts it when a phase takes too long: connecting, sending the body (when a send
// time-out is set), or waiting between received bytes; and when the whole exchange outlasts its total time.
class ReplyDeadline : public QObject {
public:
    enum class Phase { connecting, sending, receiving, done, none, total };

    ReplyDeadline(QNetworkReply* reply, const Request& request)
        : QObject(reply)
        , _reply(reply)
        , _sendTimeout(request.sendTimeout)
        , _receiveTimeout(request.receiveTimeout) {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            _expired = _phase;
            _reply->abort();
        });
        if (request.totalTimeout.count() > 0) {
            _totalTimer.setSingleShot(true);
            QObject::connect(&_totalTimer, &QTimer::timeout, this, [this] {
                if (_phase == Phase::done)
                    return;
                _expired = Phase::total;
                _reply->abort();
            });
            _totalTimer.start(request.totalTimeout);
        }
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
            _totalTimer.stop();
        });
    }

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
    QTimer _totalTimer;
    Phase _phase = Phase::none;
    Phase _expired = Phase::none;
    std::chrono::milliseconds _sendTimeout;
    std::chrono::milliseconds _receiveTimeout;
};

// Takes the answer's body out of the reply as it arrives and counts it; refuses it as soon as it is announced or
// seen to be larger than the limit.
class BodyReader : public QObject {
public:
    BodyReader(QNetworkReply* reply, qint64 limit)
        : QObject(reply)
        , _reply(reply)
        , _limit(limit) {
        reply->setReadBufferSize(kReadBufferBytes);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] { _checkAnnounced(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] { drain(); });
    }

    bool tooLarge() const { return _tooLarge; }
    // What is left in the reply is read too; the body, empty once refused.
    QByteArray take() {
        drain();
        return _tooLarge ? QByteArray() : std::move(_body);
    }

    void drain() {
        while (!_tooLarge && _reply->bytesAvailable() > 0) {
            // One byte past the limit is enough to know.
            const qint64 room = _limit > 0 ? _limit - _body.size() + 1 : _reply->bytesAvailable();
            const QByteArray chunk = _reply->read(std::min(_reply->bytesAvailable(), room));
            if (chunk.isEmpty())
                return;
            _body.append(chunk);
            if (_limit > 0 && _body.size() > _limit)
                _refuse();
        }
    }

private:
    void _checkAnnounced() {
        const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (_limit > 0 && announced > _limit)
            _refuse();
        else if (announced > 0 && _body.isEmpty())
            _body.reserve(announced);
    }
    void _refuse() {
        if (_tooLarge)
            return;
        _tooLarge = true;
        _body = QByteArray();
        _reply->abort();
    }

    QNetworkReply* _reply;
    qint64 _limit;
    QByteArray _body;
    bool _tooLarge = false;
};

Failure classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return Failure::none;
    case QNetworkReply::SslHandshakeFailedError:
        return Failure::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return Failure::cancel;
    case QNetworkReply::TimeoutError:
        return Failure::connectionTimeout;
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
        return Failure::connectionError;
    default:
        return Failure::unknown;
    }
}

// The outcome of a finished reply.
Reply replyOf(QNetworkReply& reply, BodyReader& body, ReplyDeadline::Phase expired, Failure refused) {
    Reply out;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QByteArray received = body.take();
    if (body.tooLarge())
        refused = Failure::tooLarge;
    if (status.isValid()) {
        out.status = status.toInt();
        out.body = std::move(received);
    }
    switch (expired) {
    case ReplyDeadline::Phase::connecting:
        out.failure = Failure::connectionTimeout;
        break;
    case ReplyDeadline::Phase::sending:
        out.failure = Failure::sendTimeout;
        break;
    case ReplyDeadline::Phase::receiving:
        out.failure = Failure::receiveTimeout;
        break;
    case ReplyDeadline::Phase::total:
        out.failure = Failure::totalTimeout;
        break;
    default:
        if (refused != Failure::none)
            out.failure = refused;
        else
            out.failure = classify(reply.error());
        break;
    }
    if (out.failure == Failure::tooLarge) {
        out.body.clear();
        out.errorString = QStringLiteral("the answer is larger than the limit of this request");
    } else if (out.failure != Failure::none) {
        out.errorString = reply.errorString();
    }
    return out;
}

class ReplyCall final : public Call {
public:
    explicit ReplyCall(QNetworkReply* reply)
        : _reply(reply) {}
    void abort() override {
        if (_reply)
            _reply->abort();
    }

private:
    QPointer<QNetworkReply> _reply;
};

// The last TLS settings asked for and their configuration, which reads the system's roots (and so loads the TLS
// back-end) when first made.
class SslCache {
public:
    const QSslConfiguration& configurationFor(const TlsSettings& tls) {
        if (!_made || !(_tls == tls)) {
            _configuration = sslConfiguration(tls);
            _tls = tls;
            _made = true;
        }
        return _configuration;
    }

private:
    TlsSettings _tls;
    QSslConfiguration _configuration;
    bool _made = false;
};

class QtHttpClient final : public HttpClient {
public:
    QtHttpClient() {
        _manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        _manager.setAutoDeleteReplies(false);
    }
    ~QtHttpClient() override {
        // The replies go with the manager; none may report back.
        for (QNetworkReply* reply : _manager.findChildren<QNetworkReply*>())
            reply->disconnect();
    }

    std::shared_ptr<Call> send(Request request, std::function<void(Reply)> done) override {
        QNetworkRequest nr(request.url);
        if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            nr.setSslConfiguration(_ssl.configurationFor(request.tls));
        nr.setTransferTimeout(0); // ReplyDeadline owns the time-outs
        nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        nr.setMaximumRedirectsAllowed(request.maxRedirects);
        for (const auto& [name, value] : request.headers)
            nr.setRawHeader(name, value);

        // Without a body no upload device is made, so the reply reports the request as sent and the receive
        // time-out takes over from the connect time-out. A streamed body is read as it goes out (random access:
        // Qt does not copy it first) and goes with the reply.
        QNetworkReply* reply = nullptr;
        if (request.bodyDevice) {
            nr.setHeader(QNetworkRequest::ContentLengthHeader, request.bodyDevice->size());
            reply = _manager.sendCustomRequest(nr, request.method, request.bodyDevice.get());
            request.bodyDevice.release()->setParent(reply);
        } else if (request.body.isEmpty()) {
            reply = _manager.sendCustomRequest(nr, request.method);
        } else {
            reply = _manager.sendCustomRequest(nr, request.method, request.body);
        }
        auto* deadline = new ReplyDeadline(reply, request);
        auto* body = new BodyReader(reply, request.maxBodyBytes);
        if (request.uploadProgress)
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply, std::move(request.uploadProgress));
        if (request.downloadProgress)
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, std::move(request.downloadProgress));
        auto refused = std::make_shared<Failure>(Failure::none);
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, refused, allow = std::move(request.allowRedirect)](const QUrl& to) {
                             if (allow && allow(reply->url().resolved(to))) {
                                 Q_EMIT reply->redirectAllowed();
                                 return;
                             }
                             *refused = Failure::redirectRefused;
                             reply->abort();
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, deadline, body, refused, done = std::move(done)] {
                             reply->deleteLater();
                             done(replyOf(*reply, *body, deadline->expired(), *refused));
                         });
        return std::make_shared<ReplyCall>(reply);
    }

private:
    QNetworkAccessManager _manager;
    SslCache _ssl;
};

class QtWebSocket final : public WebSocket {
public:
    QtWebSocket(const TlsSettings& tls, Events events, Limits limits)
        : _socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)) {
        _socket->setSslConfiguration(sslConfiguration(tls));
        if (limits.maxFrameBytes > 0)
            _socket->setMaxAllowedIncomingFrameSize(quint64(limits.maxFrameBytes));
        if (limits.maxMessageBytes > 0)
            _socket->setMaxAllowedIncomingMessageSize(quint64(limits.maxMessageBytes));
        // Qt starts closing the connection itself over a frame or message beyond the limits, with the close code
        // that says so.
        if (events.tooLarge) {
            QObject::connect(_socket, &QWebSocket::aboutToClose, _socket,
                             [socket = _socket, tooLarge = std::move(events.tooLarge)] {
                                 if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
                                     tooLarge();
                             });
        }
        if (events.text)
            QObject::connect(_socket, &QWebSocket::textMessageReceived, _socket, std::move(events.text));
        if (events.binary)
            QObject::connect(_socket, &QWebSocket::binaryMessageReceived, _socket, std::move(events.binary));
        if (events.disconnected)
            QObject::connect(_socket, &QWebSocket::disconnected, _socket, std::move(events.disconnected));
        if (events.error) {
            QObject::connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), _socket,
                             [socket = _socket, error = std::move(events.error)](QAbstractSocket::SocketError code) {
                                 error(code == QAbstractSocket::RemoteHostClosedError, socket->errorString());
                             });
        }
        // Certificate errors are never ignored: the handshake fails and `disconnected` follows.
        if (events.tlsErrors) {
            QObject::connect(_socket, &QWebSocket::sslErrors, _socket,
                             [tlsErrors = std::move(events.tlsErrors)](const QList<QSslError>& errors) {
                                 QStringList texts;
                                 for (const QSslError& e : errors)
                                     texts << e.errorString();
                                 tlsErrors(texts);
                             });
        }
    }

    ~QtWebSocket() override {
        _socket->disconnect();
        _socket->abort();
        // We may be destroyed from inside one of the socket's own signals, so the socket must outlive this call;
        // the application object collects it if no event loop runs.
        _socket->setParent(QCoreApplication::instance());
        _socket->deleteLater();
    }

    void open(const QUrl& url) override { _socket->open(url); }
    void sendText(const QString& text) override { _socket->sendTextMessage(text); }
    bool isUnconnected() const override { return _socket->state() == QAbstractSocket::UnconnectedState; }
    void flushAndAbort() override {
        _socket->flush();
        _socket->abort();
    }

private:
    QWebSocket* _socket;
};

class QtStack final : public Stack {
public:
    std::unique_ptr<HttpClient> httpClient() override { return std::make_unique<QtHttpClient>(); }
    std::unique_ptr<WebSocket> webSocket(TlsSettings tls, WebSocket::Events events, WebSocket::Limits limits) override {
        return std::make_unique<QtWebSocket>(tls, std::move(events), limits);
    }
};

} // namespace

Stack* stack() {
    static QtStack instance;
    return &instance;
}

QSslConfiguration sslConfiguration(const TlsSettings& tls) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!tls.extraCaCertificates.isEmpty()) {
        QList<QSslCertificate> roots = ssl.caCertificates();
        for (const QByteArray& der : tls.extraCaCertificates) {
            // A block that decoded but is no certificate adds nothing.
            if (const QSslCertificate certificate(der, QSsl::Der); !certificate.isNull())
                roots += certificate;
        }
        ssl.setCaCertificates(roots);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return ssl;
}

} // namespace net::qt
