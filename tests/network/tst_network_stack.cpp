// The network stack loaded from its module, as the program does, and what waits for it.

#include "core/branding/ui/network_image_cache.h"
#include "core/network/http_transport.h"
#include "core/network/socketio/engine_connection.h"
#include "core/network/stack/stack_loader.h"
#include "tests/support/await_task.h"
#include "tests/support/http_fake.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kModule = QStringLiteral(QUORVANE_NETWORK_MODULE);

// A request whose outcome the test looks at without waiting for it.
struct Outcome {
    std::optional<int> status;
    std::optional<HttpFailure> failure;
    bool done() const { return status || failure; }
};

QCoro::Task<> sendInto(HttpTransport& transport, HttpRequest request, Outcome* outcome) {
    try {
        outcome->status = (co_await transport.send(std::move(request))).status;
    } catch (const HttpFailure& failure) {
        outcome->failure = failure;
    }
}

HttpRequest ping() {
    HttpRequest request;
    request.path = QStringLiteral("/ping");
    return request;
}

} // namespace

class TestNetworkStack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        _server = std::make_unique<HttpFake>();
        QVERIFY(_server->start() != 0);
        _server->onJson("GET", QStringLiteral("/ping"), 200, QJsonObject{{QStringLiteral("data"), QJsonObject{}}});
    }
    void cleanup() { _server.reset(); }

    // What the program does: the load waits for the first frame, and a request made meanwhile goes once it is in.
    void aRequestWaitsForTheDeferredModule() {
        net::StackLoader loader(kModule);
        loader.deferLoad(1h);
        HttpTransport transport(QUrl(_server->baseUrl()), {}, &loader);
        Outcome outcome;
        auto request = sendInto(transport, ping(), &outcome);
        QCoreApplication::processEvents();
        QVERIFY(!loader.isSettled());
        QVERIFY(!outcome.done());
        QCOMPARE(_server->count("GET", QStringLiteral("/ping")), 0);

        loader.load();
        QTRY_VERIFY(outcome.done());
        QVERIFY2(!outcome.failure, outcome.failure ? outcome.failure->what() : "");
        QCOMPARE(*outcome.status, 200);
        QVERIFY(loader.stack());
        // Later requests go straight out.
        QCOMPARE(awaitTask(transport.send(ping())).status, 200);
    }

    // Nobody reports a first frame: the load starts by itself.
    void aDeferredLoadStartsByItself() {
        net::StackLoader loader(kModule);
        loader.deferLoad(1ms);
        QSignalSpy settled(&loader, &net::StackLoader::settled);
        QVERIFY(settled.wait(10000));
        QVERIFY(loader.stack());
    }

    // A module that cannot be loaded fails what needed it, with the reason, instead of leaving it waiting.
    void aMissingModuleFailsWhatNeedsIt() {
        net::StackLoader loader(QStringLiteral("/nonexistent/app_network.so"));
        HttpTransport transport(QUrl(_server->baseUrl()), {}, &loader);
        try {
            awaitTask(transport.send(ping()));
            QFAIL("sent without a network stack");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.type(), HttpFailureType::connectionError);
            QVERIFY2(failure.message().contains(QLatin1String("network stack")), qPrintable(failure.message()));
        }
        QCOMPARE(_server->count("GET", QStringLiteral("/ping")), 0);

        socketio::EngineConnection connection(QUrl(QStringLiteral("ws://127.0.0.1:9/socket.io/")), {}, nullptr,
                                              &loader);
        QSignalSpy closed(&connection, &socketio::EngineConnection::closed);
        connection.open();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("transport error"));

        NetworkImageCache images({}, NetworkImageCache::Timing{}, nullptr, &loader);
        QVERIFY(awaitTask(images.load(QUrl(_server->baseUrl() + QStringLiteral("/logo.png")))).isNull());
    }

    // A transport that goes while its request waits for the stack is left alone when the stack arrives.
    void aTransportGoneWhileWaitingIsLeftAlone() {
        net::StackLoader loader(kModule);
        loader.deferLoad(1h);
        auto transport = std::make_unique<HttpTransport>(QUrl(_server->baseUrl()), net::TlsSettings{}, &loader);
        Outcome outcome;
        auto request = sendInto(*transport, ping(), &outcome);
        transport.reset();
        QSignalSpy settled(&loader, &net::StackLoader::settled);
        loader.load();
        QVERIFY(settled.wait(10000));
        QCoreApplication::processEvents();
        QVERIFY(!outcome.done());
        QCOMPARE(_server->count("GET", QStringLiteral("/ping")), 0);
    }

    // A socket opened before the stack is in opens once it is.
    void aSocketOpenedEarlyOpensOnceTheStackIsIn() {
        net::StackLoader loader(kModule);
        loader.deferLoad(1h);
        // Nothing listens on the port: the attempt ends as a transport error or close, once it is made.
        socketio::EngineConnection connection(QUrl(QStringLiteral("ws://127.0.0.1:9/socket.io/")), {}, nullptr,
                                              &loader);
        QSignalSpy closed(&connection, &socketio::EngineConnection::closed);
        connection.open();
        QCoreApplication::processEvents();
        QCOMPARE(closed.size(), 0);
        loader.load();
        QVERIFY(closed.wait(10000));
        QVERIFY(loader.stack());
    }

private:
    std::unique_ptr<HttpFake> _server;
};

QTEST_GUILESS_MAIN(TestNetworkStack)
#include "tst_network_stack.moc"
