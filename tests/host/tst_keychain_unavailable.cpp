#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

namespace {

// Calls `method`, which must fail with `unavailable` later, from the event loop, never within the call; the
// failure's message goes to `message`.
template <typename Channel>
void failsLaterAsUnavailable(const Channel& channel, const QString& method, const QVariantMap& args,
                             QString* message = nullptr) {
    auto call = channel.invoke(method, args);
    QVERIFY(!call.isReady());
    try {
        awaitTask(std::move(call));
        QFAIL("the call succeeded without a keychain");
    } catch (const engine::PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("unavailable"));
        if (message)
            *message = e.message();
    }
}

} // namespace

class TestKeychainUnavailable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no session bus to reach, every operation fails as the keychain would, later, from the event loop, and
    // neither the keychain module nor the Secret Service client is loaded to find that out. First: the other tests
    // load them.
    void withoutASessionBusNothingIsLoaded() {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray display = qgetenv("DISPLAY");
        const QTemporaryDir noBus;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(noBus.path()));
        const auto restore = qScopeGuard([&] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            qputenv("XDG_RUNTIME_DIR", runtime);
            if (!display.isEmpty())
                qputenv("DISPLAY", display);
        });
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QVariantMap args{{QStringLiteral("key"), QStringLiteral("k")},
                               {QStringLiteral("value"), QStringLiteral("v")}};
        for (const char* method : {"read", "write", "delete"}) {
            QString message;
            failsLaterAsUnavailable(channel, QLatin1String(method), args, &message);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(message.contains(QLatin1String("no D-Bus session bus")), qPrintable(message));
        }
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.contains("keychain_store"));
        QVERIFY(!mapped.contains("libsecret"));
    }

    void failsWithAClearMessageAndWritesNothing() {
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QVariantMap write{{QStringLiteral("key"), QStringLiteral("k")},
                                {QStringLiteral("value"), QStringLiteral("v")}};
        try {
            awaitTask(channel.invoke(QStringLiteral("write"), write));
            QFAIL("the write succeeded without a keychain");
        } catch (const engine::PlatformException& e) {
            QCOMPARE(e.code(), QStringLiteral("unavailable"));
            QVERIFY2(e.message().contains(QLatin1String("keychain is not available")), qPrintable(e.message()));
        }
    }

    // Every operation fails the same way, and its answer comes from the event loop, never within the call, even
    // when the keychain thread answers at once: callers' coroutines rely on suspending first.
    void everyOperationFailsLater_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("read") << QStringLiteral("read");
        QTest::newRow("write") << QStringLiteral("write");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void everyOperationFailsLater() {
        QFETCH(QString, method);
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QVariantMap args{{QStringLiteral("key"), QStringLiteral("k")},
                               {QStringLiteral("value"), QStringLiteral("v")}};
        // Twice: the first call also waits for the keychain module, the second finds it loaded.
        for (int round = 0; round < 2 && !QTest::currentTestFailed(); ++round)
            failsLaterAsUnavailable(channel, method, args);
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
