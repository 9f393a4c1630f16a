#include "host/plugins/secure_storage/keychain_store.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

namespace host::keychain {
namespace {

Q_LOGGING_CATEGORY(lcKeychainStore, "quorvane.keychain", QtWarningMsg)

const QString kService = QStringLiteral("quorvane");

Answer failureOf(const QKeychain::Job& job) {
    // On Linux a missing session bus or Secret Service surfaces as OtherError with the D-Bus reason.
    const QString reason = job.errorString();
    const bool noService = reason.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("org.freedesktop.secrets"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("ServiceUnknown"), Qt::CaseInsensitive);
    Answer answer;
    switch (job.error() == QKeychain::OtherError && noService ? QKeychain::NoBackendAvailable : job.error()) {
    case QKeychain::NoBackendAvailable:
        answer.failure = QStringLiteral("unavailable");
        answer.message = QStringLiteral("The system keychain is not available (on Linux a Secret Service such as "
                                        "gnome-keyring or KWallet must be running): %1")
                             .arg(reason);
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        answer.failure = QStringLiteral("access-denied");
        answer.message = QStringLiteral("The system keychain refused access: %1").arg(reason);
        break;
    default:
        answer.failure = QStringLiteral("keychain-error");
        answer.message = QStringLiteral("The system keychain failed: %1").arg(reason);
        break;
    }
    return answer;
}

// QtKeychain loads the Secret Service client (libsecret) on its first job, and libsecret connects to the session
// bus and opens an encrypted session with the service on its first look-up: together most of the first read's
// time. Both are done here ahead of the first job, on the keychain thread, while the window is being built.
// libsecret keeps one connection per process, which its later look-ups reuse. Nothing here unlocks a collection.
void connectToSecretService() {
    QLibrary libsecret(QStringLiteral("secret-1"), 0);
    libsecret.setLoadHints(QLibrary::PreventUnloadHint);
    if (!libsecret.load()) {
        qCDebug(lcKeychainStore) << "no Secret Service client:" << libsecret.errorString();
        return;
    }
    struct GError {
        quint32 domain;
        int code;
        char* message;
    };
    constexpr int kOpenSession = 1 << 1; // SECRET_SERVICE_OPEN_SESSION
    using ServiceGetSync = void* (*)(int flags, void* cancellable, GError** error);
    using Unref = void (*)(void* object);
    using ErrorFree = void (*)(GError* error);
    auto serviceGet = reinterpret_cast<ServiceGetSync>(libsecret.resolve("secret_service_get_sync"));
    auto unref = reinterpret_cast<Unref>(libsecret.resolve("g_object_unref"));
    auto errorFree = reinterpret_cast<ErrorFree>(libsecret.resolve("g_error_free"));
    if (!serviceGet || !unref || !errorFree)
        return;
    GError* error = nullptr;
    void* service = serviceGet(kOpenSession, nullptr, &error);
    if (!service) {
        // No session bus or no service: the first job reports it as it did before.
        if (error) {
            qCDebug(lcKeychainStore) << "no Secret Service yet:" << error->message;
            errorFree(error);
        }
        return;
    }
    unref(service); // libsecret keeps its own reference to the shared service

    // One look-up that matches nothing, under QtKeychain's own schema: it has the service load its collections
    // and libsecret set up its item types ahead of the first real read. Nothing matches, so nothing is unlocked
    // and no prompt can appear.
    struct SchemaAttribute {
        const char* name;
        int type; // SECRET_SCHEMA_ATTRIBUTE_STRING
    };
    struct Schema {
        const char* name;
        int flags;
        SchemaAttribute attributes[32];
        int reserved;
        void* reserved1[7];
    };
    constexpr int kDontMatchName = 1 << 1; // SECRET_SCHEMA_DONT_MATCH_NAME
    static const Schema schema{"org.qt.keychain", kDontMatchName, {{"user", 0}, {"server", 0}, {"type", 0}}, 0, {}};
    using LookupSync = char* (*)(const Schema* schema, void* cancellable, GError** error, ...);
    using PasswordFree = void (*)(char* password);
    auto lookup = reinterpret_cast<LookupSync>(libsecret.resolve("secret_password_lookup_sync"));
    auto passwordFree = reinterpret_cast<PasswordFree>(libsecret.resolve("secret_password_free"));
    if (!lookup || !passwordFree)
        return;
    char* found = lookup(&schema, nullptr, &error, "user", "", "server", "quorvane-warm-up", "type", "none",
                         static_cast<char*>(nullptr));
    if (found)
        passwordFree(found);
    if (error)
        errorFree(error);
}

template <typename Job> Job* newJob(const QString& key) {
    auto* job = new Job(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true); // after `finished`
    return job;
}

class QtKeychainStore final : public Store {
public:
    QtKeychainStore() { connectToSecretService(); }

    void read(const QString& key, Done done) override {
        auto* job = newJob<QKeychain::ReadPasswordJob>(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
            if (job->error() == QKeychain::EntryNotFound)
                done({});
            else if (job->error() != QKeychain::NoError)
                done(failureOf(*job));
            else
                done({{}, {}, job->textData()});
        });
        job->start();
    }

    void write(const QString& key, const QString& value, Done done) override {
        auto* job = newJob<QKeychain::WritePasswordJob>(key);
        job->setTextData(value);
        finish(job, std::move(done));
    }

    void remove(const QString& key, Done done) override {
        finish(newJob<QKeychain::DeletePasswordJob>(key), std::move(done));
    }

private:
    static void finish(QKeychain::Job* job, Done done) {
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
            if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
                done(failureOf(*job));
            else
                done({});
        });
        job->start();
    }
};

} // namespace
} // namespace host::keychain

extern "C" Q_DECL_EXPORT host::keychain::Store* quorvane_keychain_store() {
    static host::keychain::QtKeychainStore store;
    return &store;
}
