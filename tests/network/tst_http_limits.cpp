// The bounds on what a server may send: a body cap per request, a total time beside the idle one, and the
// caller's cancel. The server is a raw TCP peer on loopback that writes whatever answer a test scripts, so bodies
// can be announced falsely, chunked without end or trickled.

#include "core/network/api_client.h"
#include "core/network/http_transport.h"
#include "tests/support/await_task.h"
#include "tests/support/task_failure.h"
#include "tests/support/test_keychain.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace std::chrono_literals;

namespace {

// How a scripted answer's body goes out.
enum class Body {
    announced, // Content-Length: `length`, then `sent` bytes
    chunked,   // chunked, `sent` bytes in all, then the last chunk (`sent` < 0: without end)
    trickled,  // chunked, one byte every few milliseconds, without end
};

constexpr qint64 kChunk = 16 * 1024;
constexpr auto kTrickleInterval = 5ms;

// Answers every request with the scripted answer, and keeps writing a body without end only while the client
// reads it: what it has written tells how much the client took in before it gave up.
class RawServer : public QObject {
public:
    Body body = Body::announced;
    qint64 length = 0;
    qint64 sent = 0;

    qint64 written = 0;
    int requests = 0;
    bool clientGone = false;

    RawServer() {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection())
                _serve(socket);
        });
    }
    bool start() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(_server.serverPort()); }

private:
    void _serve(QTcpSocket* socket) {
        socket->setParent(this);
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { clientGone = true; });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            if (request->contains("\r\n\r\n"))
                return socket->readAll(), void();
            *request += socket->readAll();
            if (request->contains("\r\n\r\n")) {
                ++requests;
                _answer(socket);
            }
        });
    }

    void _answer(QTcpSocket* socket) {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        head += body == Body::announced ? "Content-Length: " + QByteArray::number(length) + "\r\n"
                                        : QByteArray("Transfer-Encoding: chunked\r\n");
        socket->write(head + "\r\n");
        if (body == Body::announced) {
            _writeAnnounced(socket, sent);
        } else if (body == Body::chunked) {
            _writeChunks(socket, sent);
        } else {
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return;
                socket->write("1\r\nx\r\n");
                ++written;
            });
            timer->start(kTrickleInterval);
        }
    }

    void _writeAnnounced(QTcpSocket* socket, qint64 bytes) {
        socket->write(QByteArray(bytes, 'x'));
        written += bytes;
    }

    // Writes as the client takes it in, so an endless body costs the test no memory.
    void _writeChunks(QTcpSocket* socket, qint64 total) {
        auto left = std::make_shared<qint64>(total);
        auto more = [this, socket, left] {
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 4 * kChunk)
                return;
            if (*left == 0) {
                socket->write("0\r\n\r\n");
                *left = -2;
                return;
            }
            if (*left < -1)
                return;
            const qint64 n = *left < 0 ? kChunk : std::min(kChunk, *left);
            socket->write(QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'x') + "\r\n");
            written += n;
            if (*left > 0)
                *left -= n;
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer _server;
};

HttpRequest download(qint64 cap) {
    HttpRequest request;
    request.path = QStringLiteral("/files/f1");
    request.rawBody = true;
    request.receiveTimeout = 10s;
    request.maxBodyBytes = cap;
    return request;
}

std::optional<HttpFailure> sendFailureOf(HttpTransport& transport, HttpRequest request,
                                         HttpResponse* response = nullptr) {
    try {
        HttpResponse answer = awaitTask(transport.send(std::move(request)));
        if (response)
            *response = std::move(answer);
    } catch (const HttpFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

class TestHttpLimits : public QObject {
    Q_OBJECT

    std::unique_ptr<RawServer> _server;

private Q_SLOTS:
    void init() {
        _server = std::make_unique<RawServer>();
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    void capsTheBody_data() {
        QTest::addColumn<Body>("body");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<bool>("accepted");
        constexpr qint64 cap = 256 * 1024;
        // Refused on its announcement alone: no body ever comes, so only the announcement can end it early.
        QTest::newRow("content-length over the cap") << Body::announced << 300LL * 1024 * 1024 << 0LL << false;
        QTest::newRow("content-length at the cap") << Body::announced << cap << cap << true;
        QTest::newRow("chunked, exactly at the cap") << Body::chunked << 0LL << cap << true;
        QTest::newRow("chunked, one byte over") << Body::chunked << 0LL << cap + 1 << false;
        // Without end: only counting what arrives can stop it.
        QTest::newRow("chunked without end") << Body::chunked << 0LL << -1LL << false;
    }
    void capsTheBody() {
        QFETCH(Body, body);
        QFETCH(qint64, length);
        QFETCH(qint64, sent);
        QFETCH(bool, accepted);
        constexpr qint64 cap = 256 * 1024;
        _server->body = body;
        _server->length = length;
        _server->sent = sent;
        HttpTransport transport(QUrl(_server->baseUrl()), {});

        HttpResponse response;
        const auto failure = sendFailureOf(transport, download(cap), &response);
        if (accepted) {
            QVERIFY2(!failure, failure ? failure->what() : "");
            QCOMPARE(response.body.size(), cap);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->type(), HttpFailureType::tooLarge);
        QVERIFY(!failure->response());
        // Given up soon after the cap: the server got to write little beyond it.
        QVERIFY2(_server->written < cap + 8 * 1024 * 1024, qPrintable(QString::number(_server->written)));
        // A body still coming is not waited for: the connection goes. (One that had fully arrived may stay.)
        const bool unfinished = sent < 0 || (body == Body::announced && sent < length);
        if (unfinished)
            QTRY_VERIFY(_server->clientGone);
    }

    // Through the REST client: a JSON call and a file download each have their own cap, and a body over it is
    // a failure of its own kind.
    void theClientCapsEachKindOfCall_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("JSON over its cap") << false << 2049LL << false;
        QTest::newRow("file within its cap, over the JSON cap") << true << 4096LL << true;
        QTest::newRow("file over its cap") << true << 4097LL << false;
    }
    void theClientCapsEachKindOfCall() {
        QFETCH(bool, file);
        QFETCH(qint64, sent);
        QFETCH(bool, accepted);
        _server->body = Body::chunked;
        _server->sent = sent;
        TestKeychain keys;
        ApiClient::Limits limits;
        limits.jsonBytes = 2048;
        limits.fileBytes = 4096;
        ApiClient api(ApiConfig::fromSettings(_server->baseUrl()), keys.storage, ApiClient::Timing{}, limits);
        const auto failure = file ? failureOf<ApiException>(api.getBytes(QStringLiteral("/files/f1")))
                                  : failureOf<ApiException>(api.get(QStringLiteral("/records/r1")));
        if (accepted) {
            QVERIFY2(!failure, failure ? qPrintable(failure->toString()) : "");
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiException::Kind::tooLarge);
        QVERIFY(!failure->message().isEmpty());
    }

    // A server that sends a byte now and then never trips the idle time-out; the total time ends the call.
    void aTrickleEndsAtTheTotalTime() {
        _server->body = Body::trickled;
        TestKeychain keys;
        ApiClient::Timing timing;
        timing.receive = 5s;
        timing.longTransfer = 5s;
        timing.total = 200ms;
        timing.longTransferTotal = 300ms;
        ApiClient api(ApiConfig::fromSettings(_server->baseUrl()), keys.storage, timing);

        for (const bool file : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            const auto failure = file ? failureOf<ApiException>(api.getBytes(QStringLiteral("/files/f1")))
                                      : failureOf<ApiException>(api.get(QStringLiteral("/records/r1")));
            QVERIFY(failure);
            QCOMPARE(failure->kind(), ApiException::Kind::timeout);
            QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(_server->written > 0);
        }
    }

    // A download cancelled while it comes in ends at once with `cancelled`, and the connection is dropped.
    void cancelsADownloadUnderWay() {
        _server->body = Body::chunked;
        _server->sent = -1;
        TestKeychain keys;
        ApiClient api(ApiConfig::fromSettings(_server->baseUrl()), keys.storage);
        Transfer transfer;
        qint64 seen = 0;
        transfer.onProgress([&seen, transfer](qint64 received, qint64 total) {
            QCOMPARE(total, -1);
            seen = received;
            if (received >= 4 * kChunk)
                transfer.cancel();
        });
        const auto failure = failureOf<ApiException>(api.getBytes(QStringLiteral("/files/f1"), transfer));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiException::Kind::cancelled);
        QVERIFY(seen >= 4 * kChunk);
        QTRY_VERIFY(_server->clientGone);
    }

    // Cancelled from elsewhere (a newer download), while the answer is still awaited.
    void cancelsFromOutside() {
        _server->body = Body::trickled;
        TestKeychain keys;
        ApiClient api(ApiConfig::fromSettings(_server->baseUrl()), keys.storage);
        Transfer transfer;
        std::optional<ApiException> failure;
        bool done = false;
        auto run = [](ApiClient& api, Transfer transfer, std::optional<ApiException>* failure,
                      bool* done) -> QCoro::Task<> {
            try {
                co_await api.getBytes(QStringLiteral("/files/f1"), transfer);
            } catch (const ApiException& e) {
                *failure = e;
            }
            *done = true;
        };
        auto task = run(api, transfer, &failure, &done);
        QTRY_VERIFY(_server->written > 0);
        QVERIFY(!done);
        transfer.cancel();
        QTRY_VERIFY(done);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiException::Kind::cancelled);
        QTRY_VERIFY(_server->clientGone);

        // A handle cancelled before the call: nothing is sent.
        const int before = _server->requests;
        const auto again = failureOf<ApiException>(api.getBytes(QStringLiteral("/files/f1"), transfer));
        QVERIFY(again);
        QCOMPARE(again->kind(), ApiException::Kind::cancelled);
        QCOMPARE(_server->requests, before);
    }
};

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_http_limits.moc"
