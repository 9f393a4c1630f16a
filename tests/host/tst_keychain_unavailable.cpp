#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QVariantMap>

class TestKeychainUnavailable : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        for (int round = 0; round < 2; ++round) {
            auto call = channel.invoke(method, args);
            QVERIFY(!call.isReady());
            try {
                awaitTask(std::move(call));
                QFAIL("the call succeeded without a keychain");
            } catch (const engine::PlatformException& e) {
                QCOMPARE(e.code(), QStringLiteral("unavailable"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
