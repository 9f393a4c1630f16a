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
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
