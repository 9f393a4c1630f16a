// The keychain plug-in against a real Secret Service, started for the test by with_secret_service.sh.

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <qt6keychain/keychain.h>

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace {

const QString kService = QStringLiteral("quorvane");

QString uniqueKey(const char* prefix) {
    return QLatin1String(prefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
}

// QtKeychain's own jobs, as earlier builds stored and read the entries.
void finishJob(QKeychain::Job& job) {
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    QVERIFY(finished.wait(5000));
}

} // namespace

class TestKeychainOrder : public QObject {
    Q_OBJECT

    static QVariantMap args(const QString& key, const QString& value = {}) {
        return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    }

private Q_SLOTS:
    // Reading keys that are not stored (a first start) asks the keyring for nothing it would have to encrypt: no
    // encrypted session is opened. First, before any test stores a value.
    void missingKeysOpenNoEncryptedSession() {
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        for (const char* key : {"missing-a-", "missing-b-"})
            QCOMPARE(awaitTask(channel.invoke(QStringLiteral("read"), args(uniqueKey(key)))), QVariant());
        // The process's one connection to the Secret Service, which the plug-in used.
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
        QVERIFY(service);
        QCOMPARE(secret_service_get_session_dbus_path(service), nullptr);
        const QString key = uniqueKey("present-");
        awaitTask(channel.invoke(QStringLiteral("write"), args(key, QStringLiteral("v"))));
        QCOMPARE(awaitTask(channel.invoke(QStringLiteral("read"), args(key))), QVariant(QStringLiteral("v")));
        QVERIFY(secret_service_get_session_dbus_path(service) != nullptr);
        g_object_unref(service);
        awaitTask(channel.invoke(QStringLiteral("delete"), args(key)));
    }

    // Entries stored by earlier builds, through QtKeychain, read back, and the ones stored now read back through
    // QtKeychain: an update keeps the user signed in, in their language.
    void entriesAreSharedWithQtKeychain() {
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QString earlier = uniqueKey("earlier-");
        QKeychain::WritePasswordJob stored(kService);
        stored.setAutoDelete(false);
        stored.setKey(earlier);
        stored.setTextData(QStringLiteral("{\"userId\":\"u-1\",\"name\":\"مريم\"}"));
        finishJob(stored);
        QCOMPARE(stored.error(), QKeychain::NoError);
        QCOMPARE(awaitTask(channel.invoke(QStringLiteral("read"), args(earlier))),
                 QVariant(QStringLiteral("{\"userId\":\"u-1\",\"name\":\"مريم\"}")));

        const QString now = uniqueKey("now-");
        awaitTask(channel.invoke(QStringLiteral("write"), args(now, QStringLiteral("en"))));
        awaitTask(channel.invoke(QStringLiteral("write"), args(now, QStringLiteral("ar"))));
        QKeychain::ReadPasswordJob read(kService);
        read.setAutoDelete(false);
        read.setKey(now);
        finishJob(read);
        QCOMPARE(read.error(), QKeychain::NoError);
        QCOMPARE(read.textData(), QStringLiteral("ar"));

        // A delete removes QtKeychain's entry too.
        awaitTask(channel.invoke(QStringLiteral("delete"), args(earlier)));
        QKeychain::ReadPasswordJob gone(kService);
        gone.setAutoDelete(false);
        gone.setKey(earlier);
        finishJob(gone);
        QCOMPARE(gone.error(), QKeychain::EntryNotFound);
        awaitTask(channel.invoke(QStringLiteral("delete"), args(now)));
    }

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

    // A locked keyring whose owner cannot be asked to unlock it (no display for the prompt): a read is refused at
    // once rather than left waiting, and a write too. Last: the keyring stays locked.
    void aLockedKeyringRefusesAccess() {
        engine::Engine engine({});
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        const auto channel = engine.methodChannel(engine::channels::secureStorage);
        const QString key = uniqueKey("locked-");
        awaitTask(channel.invoke(QStringLiteral("write"), args(key, QStringLiteral("v"))));
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
        QVERIFY(service);
        const gchar* collections[] = {"/org/freedesktop/secrets/aliases/default", nullptr};
        gchar** locked = nullptr;
        QCOMPARE(secret_service_lock_dbus_paths_sync(service, collections, nullptr, &locked, nullptr), 1);
        g_strfreev(locked);
        g_object_unref(service);
        for (const auto& [method, arguments] : {std::pair{QStringLiteral("read"), args(key)},
                                                std::pair{QStringLiteral("write"), args(key, QStringLiteral("w"))}}) {
            try {
                awaitTask(channel.invoke(method, arguments));
                QFAIL(qPrintable(method + QStringLiteral(" went through a locked keyring")));
            } catch (const engine::PlatformException& e) {
                QCOMPARE(e.code(), QStringLiteral("access-denied"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychainOrder)
#include "tst_keychain_order.moc"
