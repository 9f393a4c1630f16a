/*
 * Checks how the engine carries calls and events between a plugin's side and a client's side, and
 * how it shuts down. Handlers are registered through a registrar and then reached by channel name,
 * so each channel test sets up the plugin's side first. Method calls end in a value or an
 * exception, a stream runs while somebody listens, and hooks run when the engine is destroyed.
 */
#include "engine/engine.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Takes its parameters by value because they are read after the suspension, when a caller's
// temporaries may be gone.
QCoro::Task<QVariant> echoLater(QString method, QVariant arguments) {
    co_await QCoro::sleepFor(1ms);
    if (method == QLatin1String("fail"))
        throw engine::PlatformException(QStringLiteral("denied"), QStringLiteral("no"));
    // A foreign exception type: the caller still receives a PlatformException, with the code
    // "error".
    if (method == QLatin1String("crash"))
        throw std::runtime_error("broken");
    co_return arguments;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void methodCallsAnswerOrFail() {
        engine::Engine engine({});
        engine.registrarFor(QStringLiteral("echo")).setMethodHandler(QStringLiteral("test/echo"), &echoLater);
        const auto channel = engine.methodChannel(QStringLiteral("test/echo"));
        QCOMPARE(awaitTask(channel.invoke(QStringLiteral("echo"), 42)), QVariant(42));
        try {
            awaitTask(channel.invoke(QStringLiteral("fail")));
            QFAIL("no failure");
        } catch (const engine::PlatformException& e) {
            QCOMPARE(e.code(), QStringLiteral("denied"));
            QCOMPARE(e.message(), QStringLiteral("no"));
        }
        try {
            awaitTask(channel.invoke(QStringLiteral("crash")));
            QFAIL("no failure");
        } catch (const engine::PlatformException& e) {
            QCOMPARE(e.code(), QStringLiteral("error"));
        }
        QVERIFY_THROWS_EXCEPTION(engine::MissingPluginException,
                                 awaitTask(engine.methodChannel(QStringLiteral("none")).invoke(QStringLiteral("x"))));
    }

    void eventStreamsStartAndStopWithTheirListeners() {
        engine::Engine engine({});
        // Shared with the engine, so the sink still exists for the late call made after the stream
        // was cancelled.
        std::shared_ptr<engine::EventSink> sink;
        int cancels = 0;
        engine.registrarFor(QStringLiteral("net"))
            .setStreamHandler(
                QStringLiteral("test/events"),
                {[&sink](std::shared_ptr<engine::EventSink> s) { sink = std::move(s); }, [&cancels] { ++cancels; }});
        QList<QVariant> first, second;
        QString errorCode;
        auto a = engine.eventChannel(QStringLiteral("test/events")).listen([&](const QVariant& v) { first << v; });
        {
            // Leaving this block ends the second subscription, which is why "none" reaches first
            // alone. The error goes to b's handler and does not end the stream for a, which has no
            // error handler.
            auto b = engine.eventChannel(QStringLiteral("test/events"))
                         .listen([&](const QVariant& v) { second << v; },
                                 [&](const engine::PlatformException& e) { errorCode = e.code(); });
            QVERIFY(sink);
            sink->success(QStringLiteral("wifi"));
            sink->error(QStringLiteral("gone"), QStringLiteral("backend lost"));
        }
        sink->success(QStringLiteral("none"));
        QCOMPARE(first, (QList<QVariant>{QStringLiteral("wifi"), QStringLiteral("none")}));
        QCOMPARE(second, QList<QVariant>{QStringLiteral("wifi")});
        QCOMPARE(errorCode, QStringLiteral("gone"));
        QCOMPARE(cancels, 0);
        // a is the last listener, so the cancel callback runs now and did not run when b left.
        a.cancel();
        QCOMPARE(cancels, 1);
        sink->success(QStringLiteral("late")); // dropped: nobody listens and the stream has ended
        QCOMPARE(first.size(), 2);
    }

    void registrarsKeepTheirOrderAndShutdownRunsHooksNewestFirst() {
        QStringList trace;
        {
            // The block destroys the engine before trace is compared; its destruction is what runs
            // the hooks.
            engine::Engine engine({});
            engine.registrarFor(QStringLiteral("b"));
            engine.registrarFor(QStringLiteral("a"));
            // Asking again for "b" neither adds a second entry nor moves the first.
            engine.registrarFor(QStringLiteral("b"));
            QCOMPARE(engine.pluginNames(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
            engine.addShutdownHook([&trace] { trace << QStringLiteral("first"); });
            engine.addShutdownHook([&trace] { trace << QStringLiteral("second"); });
        }
        QCOMPARE(trace, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
