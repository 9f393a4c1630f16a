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
#include <memory>
#include <qt6keychain/keychain.h>

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace {

const QString kService = QStringLiteral("quorvane");

QString uniqueKey(const char* prefix) {
    return QLatin1String(prefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
}

QVariantMap args(const QString& key, const QString& value = {}) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

// An engine with the keychain plug-in registered, as each window has one.
struct Keychain {
    engine::Engine engine{engine::Engine::Project{}};
    engine::MethodChannel channel = registered(engine);

    QVariant call(const QString& method, const QVariantMap& arguments) const {
        return awaitTask(channel.invoke(method, arguments));
    }

private:
    static engine::MethodChannel registered(engine::Engine& engine) {
        host::registerSecureStoragePlugin(engine.registrarFor(engine::channels::plugins::secureStorage));
        return engine.methodChannel(engine::channels::secureStorage);
    }
};

// The process's one connection to the Secret Service, the one the plug-in uses.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
std::unique_ptr<SecretService, GObjectUnref> secretService() {
    return std::unique_ptr<SecretService, GObjectUnref>(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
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

private Q_SLOTS:
    // Reading keys that are not stored (a first start) asks the keyring for nothing it would have to encrypt: no
    // encrypted session is opened. First, before any test stores a value.
    void missingKeysOpenNoEncryptedSession() {
        const Keychain keychain;
        for (const char* key : {"missing-a-", "missing-b-"})
            QCOMPARE(keychain.call(QStringLiteral("read"), args(uniqueKey(key))), QVariant());
        const auto service = secretService();
        QVERIFY(service);
        QCOMPARE(secret_service_get_session_dbus_path(service.get()), nullptr);
        const QString key = uniqueKey("present-");
        keychain.call(QStringLiteral("write"), args(key, QStringLiteral("v")));
        QCOMPARE(keychain.call(QStringLiteral("read"), args(key)), QVariant(QStringLiteral("v")));
        QVERIFY(secret_service_get_session_dbus_path(service.get()) != nullptr);
        keychain.call(QStringLiteral("delete"), args(key));
    }

    // Entries stored by earlier builds, through QtKeychain, read back, and the ones stored now read back through
    // QtKeychain: an update keeps the user signed in, in their language.
    void entriesAreSharedWithQtKeychain() {
        const Keychain keychain;
        const QString earlier = uniqueKey("earlier-");
        const QString record = QStringLiteral("{\"userId\":\"u-1\",\"name\":\"مريم\"}");
        QKeychain::WritePasswordJob stored(kService);
        stored.setAutoDelete(false);
        stored.setKey(earlier);
        stored.setTextData(record);
        finishJob(stored);
        QCOMPARE(stored.error(), QKeychain::NoError);
        QCOMPARE(keychain.call(QStringLiteral("read"), args(earlier)), QVariant(record));

        const QString now = uniqueKey("now-");
        keychain.call(QStringLiteral("write"), args(now, QStringLiteral("en")));
        keychain.call(QStringLiteral("write"), args(now, QStringLiteral("ar")));
        QKeychain::ReadPasswordJob read(kService);
        read.setAutoDelete(false);
        read.setKey(now);
        finishJob(read);
        QCOMPARE(read.error(), QKeychain::NoError);
        QCOMPARE(read.textData(), QStringLiteral("ar"));

        // A delete removes QtKeychain's entry too.
        keychain.call(QStringLiteral("delete"), args(earlier));
        QKeychain::ReadPasswordJob gone(kService);
        gone.setAutoDelete(false);
        gone.setKey(earlier);
        finishJob(gone);
        QCOMPARE(gone.error(), QKeychain::EntryNotFound);
        keychain.call(QStringLiteral("delete"), args(now));
    }

    // Operations given back to back, none awaited before the next, take effect in the order given: the last
    // write wins, a read sees the writes before it, and a delete removes what was written before it.
    void operationsKeepTheirOrder() {
        const Keychain keychain;
        const auto& channel = keychain.channel;
        const QString key = uniqueKey("order-");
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
        const QString key = uniqueKey("engines-");
        {
            Keychain earlier;
            earlier.call(QStringLiteral("write"), args(key, QStringLiteral("مرحبا")));
            earlier.engine.shutdown();
        }
        const Keychain later;
        QCOMPARE(later.call(QStringLiteral("read"), args(key)), QVariant(QStringLiteral("مرحبا")));
        later.call(QStringLiteral("delete"), args(key));
    }

    // A locked keyring whose owner cannot be asked to unlock it (no display for the prompt): a read is refused at
    // once rather than left waiting, and a write too. Last: the keyring stays locked.
    void aLockedKeyringRefusesAccess() {
        const Keychain keychain;
        const QString key = uniqueKey("locked-");
        keychain.call(QStringLiteral("write"), args(key, QStringLiteral("v")));
        const auto service = secretService();
        QVERIFY(service);
        const gchar* collections[] = {"/org/freedesktop/secrets/aliases/default", nullptr};
        gchar** locked = nullptr;
        QCOMPARE(secret_service_lock_dbus_paths_sync(service.get(), collections, nullptr, &locked, nullptr), 1);
        g_strfreev(locked);
        for (const auto& [method, arguments] : {std::pair{QStringLiteral("read"), args(key)},
                                                std::pair{QStringLiteral("write"), args(key, QStringLiteral("w"))}}) {
            try {
                keychain.call(method, arguments);
                QFAIL(qPrintable(method + QStringLiteral(" went through a locked keyring")));
            } catch (const engine::PlatformException& e) {
                QVERIFY2(e.code() == QLatin1String("access-denied"),
                         qPrintable(e.code() + QLatin1String(": ") + e.message()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychainOrder)
#include "tst_keychain_order.moc"
