// The keychain plug-in against a real Secret Service, started for the test by with_secret_service.sh.

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTest>
#include <QVariantMap>

class TestKeychainOrder : public QObject {
    Q_OBJECT

    static QVariantMap args(const QString& key, const QString& value = {}) {
        return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    }

private Q_SLOTS:
    // Operations given back to back, none awaited before the next, take effect in the order given: the last
    // write wins, a read sees the writes before it, and a delete removes what was written before it.
    void operationsKeepTheirOrder() {
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QString key = QStringLiteral("order-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        auto first = channel.invoke(QStringLiteral("write"), args(key, QStringLiteral("أول")));
        auto second = channel.invoke(QStringLiteral("write"), args(key, QStringLiteral("second")));
        auto written = channel.invoke(QStringLiteral("read"), args(key));
        auto removed = channel.invoke(QStringLiteral("delete"), args(key));
        auto afterDelete = channel.invoke(QStringLiteral("read"), args(key));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(awaitTask(std::move(written)), QVariant(QStringLiteral("second")));
        awaitTask(std::move(removed));
        QCOMPARE(awaitTask(std::move(afterDelete)), QVariant());
    }

    // Engines come and go (one per window); the keychain thread serves each, and a value written through one is
    // read back through the next.
    void aLaterEngineReadsWhatAnEarlierOneWrote() {
        const QString key = QStringLiteral("engines-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        {
            engine::Engine engine({});
            host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
            awaitTask(engine.methodChannel(engine::channels::secureStorage)
                          .invoke(QStringLiteral("write"), args(key, QStringLiteral("مرحبا"))));
            engine.shutdown();
        }
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        QCOMPARE(awaitTask(channel.invoke(QStringLiteral("read"), args(key))), QVariant(QStringLiteral("مرحبا")));
        awaitTask(channel.invoke(QStringLiteral("delete"), args(key)));
    }
};

QTEST_GUILESS_MAIN(TestKeychainOrder)
#include "tst_keychain_order.moc"
