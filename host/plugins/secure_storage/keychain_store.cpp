#include "host/plugins/secure_storage/keychain_store.h"

#if defined(QUORVANE_SECRET_SERVICE)
// The paths part of libsecret's interface is marked unstable; it is the one that searches without first opening an
// encrypted session.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#endif

#include <deque>
#include <memory>
#include <qt6keychain/keychain.h>

namespace host::keychain {
namespace {

const QString kService = QStringLiteral("quorvane");

Answer unavailable(const QString& reason) {
    return {QStringLiteral("unavailable"),
            QStringLiteral("The system keychain is not available (on Linux a Secret Service such as gnome-keyring or "
                           "KWallet must be running): %1")
                .arg(reason),
            {}};
}

Answer accessDenied(const QString& reason) {
    return {QStringLiteral("access-denied"), QStringLiteral("The system keychain refused access: %1").arg(reason), {}};
}

Answer keychainError(const QString& reason) {
    return {QStringLiteral("keychain-error"), QStringLiteral("The system keychain failed: %1").arg(reason), {}};
}

Answer failureOf(const QKeychain::Job& job) {
    // On Linux a missing session bus or Secret Service surfaces as OtherError with the D-Bus reason.
    const QString reason = job.errorString();
    const bool noService = reason.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("org.freedesktop.secrets"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("ServiceUnknown"), Qt::CaseInsensitive);
    switch (job.error() == QKeychain::OtherError && noService ? QKeychain::NoBackendAvailable : job.error()) {
    case QKeychain::NoBackendAvailable:
        return unavailable(reason);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return accessDenied(reason);
    default:
        return keychainError(reason);
    }
}

template <typename Job> Job* newJob(const QString& key) {
    auto* job = new Job(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true); // after `finished`
    return job;
}

// Through QtKeychain, which picks the keychain of the desktop (KWallet on KDE Plasma, else the Secret Service).
class QtKeychainStore final : public Store {
public:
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

#if defined(QUORVANE_SECRET_SERVICE)

// The entries QtKeychain keeps in the Secret Service, so that what earlier builds stored reads back, and what this
// one stores reads back through QtKeychain: the user's key, the service, and how the value is encoded.
const SecretSchema* qtKeychainSchema() {
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Values are text, stored as QtKeychain stores text ("plaintext"). QtKeychain also reads values it stored as
// binary ("base64"), which this application never writes, by searching a second time; this store searches once.
enum class Typed { plaintext, any };

struct Attributes {
    explicit Attributes(const QString& key, Typed typed)
        : user(key.toUtf8())
        , server(kService.toUtf8())
        , table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table, const_cast<char*>("user"), user.data());
        g_hash_table_insert(table, const_cast<char*>("server"), server.data());
        if (typed == Typed::plaintext)
            g_hash_table_insert(table, const_cast<char*>("type"), const_cast<char*>("plaintext"));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    QByteArray user;
    QByteArray server;
    GHashTable* table;
};

Answer failureOf(const GError* error) {
    if (!error)
        return keychainError(QStringLiteral("no reason given"));
    const QString reason = QString::fromUtf8(error->message);
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return accessDenied(reason);
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return accessDenied(reason);
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return unavailable(reason);
        default:
            break;
        }
    }
    // The session bus cannot be reached at all (GIO's errors while connecting).
    if (error->domain == G_IO_ERROR)
        return unavailable(reason);
    return keychainError(reason);
}

// An asynchronous libsecret call's continuation; libsecret calls back on the calling thread's main context.
using Continuation = std::function<void(GAsyncResult*)>;

void resume(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Continuation> continuation(static_cast<Continuation*>(data));
    (*continuation)(result);
}

gpointer continuation(Continuation then) {
    return new Continuation(std::move(then));
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, GErrorFree>;
struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using Paths = std::unique_ptr<gchar*, StrvFree>;

// Straight to the Secret Service through libsecret, as QtKeychain does on every desktop but KDE Plasma's, with two
// round trips fewer where it matters at start-up: a key that is not stored costs one search, and no encrypted session
// is opened (a Diffie-Hellman exchange with the keyring) until there is a secret to carry. Operations run one after
// another in the order given, as QtKeychain's do, so that a read sees every write asked for before it.
class SecretServiceStore final : public Store {
public:
    void read(const QString& key, Done done) override {
        enqueue(std::move(done), [this, key](Done finished) {
            withService(std::move(finished), [key](SecretService* service, Done finished) {
                const Attributes attributes(key, Typed::plaintext);
                secret_service_search_for_dbus_paths(
                    service, qtKeychainSchema(), attributes.table, nullptr, resume,
                    continuation([service, finished = std::move(finished)](GAsyncResult* result) {
                        GError* error = nullptr;
                        gchar** unlocked = nullptr;
                        gchar** locked = nullptr;
                        const bool searched =
                            secret_service_search_for_dbus_paths_finish(service, result, &unlocked, &locked, &error);
                        const Error failure(error);
                        const Paths unlockedPaths(unlocked);
                        const Paths lockedPaths(locked);
                        if (!searched)
                            finished(failureOf(error));
                        else if (unlocked && unlocked[0])
                            fetch(service, unlocked[0], finished);
                        else if (locked && locked[0])
                            unlockAndFetch(service, locked[0], finished);
                        else
                            finished({});
                    }));
            });
        });
    }

    void write(const QString& key, const QString& value, Done done) override {
        enqueue(std::move(done), [this, key, value](Done finished) {
            withService(std::move(finished), [key, value](SecretService* service, Done finished) {
                const Attributes attributes(key, Typed::plaintext);
                const QByteArray text = value.toUtf8();
                const QByteArray label = (key + QLatin1Char('@') + kService).toUtf8();
                SecretValue* secret = secret_value_new(text.constData(), text.size(), "text/plain");
                secret_service_store(service, qtKeychainSchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                     label.constData(), secret, nullptr, resume,
                                     continuation([service, finished = std::move(finished)](GAsyncResult* result) {
                                         GError* error = nullptr;
                                         const bool stored = secret_service_store_finish(service, result, &error);
                                         const Error failure(error);
                                         finished(stored ? Answer{} : failureOf(error));
                                     }));
                secret_value_unref(secret);
            });
        });
    }

    void remove(const QString& key, Done done) override {
        enqueue(std::move(done), [this, key](Done finished) {
            withService(std::move(finished), [key](SecretService* service, Done finished) {
                // Whatever the encoding, as QtKeychain deletes.
                const Attributes attributes(key, Typed::any);
                secret_service_clear(service, qtKeychainSchema(), attributes.table, nullptr, resume,
                                     continuation([service, finished = std::move(finished)](GAsyncResult* result) {
                                         GError* error = nullptr;
                                         // False without an error: there was nothing to delete.
                                         secret_service_clear_finish(service, result, &error);
                                         const Error failure(error);
                                         finished(error ? failureOf(error) : Answer{});
                                     }));
            });
        });
    }

private:
    using Operation = std::function<void(Done)>;

    void enqueue(Done done, Operation operation) {
        _queue.push_back([this, done = std::move(done), operation = std::move(operation)]() mutable {
            operation([this, done = std::move(done)](Answer answer) {
                done(std::move(answer));
                next();
            });
        });
        if (!_running)
            next();
    }

    void next() {
        _running = !_queue.empty();
        if (!_running)
            return;
        const std::function<void()> operation = std::move(_queue.front());
        _queue.pop_front();
        operation();
    }

    // The connection to the Secret Service, made once it is first needed and kept once made.
    void withService(Done finished, std::function<void(SecretService*, Done)> then) {
        if (_service) {
            then(_service, std::move(finished));
            return;
        }
        secret_service_get(
            SECRET_SERVICE_NONE, nullptr, resume,
            continuation([this, finished = std::move(finished), then = std::move(then)](GAsyncResult* result) mutable {
                GError* error = nullptr;
                SecretService* service = secret_service_get_finish(result, &error);
                const Error failure(error);
                if (!service) {
                    finished(failureOf(error));
                    return;
                }
                if (!_service)
                    _service = service; // the reference is kept for the life of the process
                else
                    g_object_unref(service);
                then(_service, std::move(finished));
            }));
    }

    static void fetch(SecretService* service, const gchar* path, Done finished) {
        secret_service_get_secret_for_dbus_path(
            service, path, nullptr, resume,
            continuation([service, finished = std::move(finished)](GAsyncResult* result) {
                GError* error = nullptr;
                SecretValue* secret = secret_service_get_secret_for_dbus_path_finish(service, result, &error);
                const Error failure(error);
                if (!secret) {
                    // Without an error the entry went between the search and the read.
                    finished(error ? failureOf(error) : Answer{});
                    return;
                }
                gsize length = 0;
                const gchar* text = secret_value_get(secret, &length);
                Answer answer;
                answer.value = QString::fromUtf8(text, qsizetype(length));
                secret_value_unref(secret);
                finished(std::move(answer));
            }));
    }

    // A locked keyring: the Secret Service asks the user to unlock it.
    static void unlockAndFetch(SecretService* service, const gchar* path, Done finished) {
        const gchar* paths[] = {path, nullptr};
        secret_service_unlock_dbus_paths(service, paths, nullptr, resume,
                                         continuation([service, finished = std::move(finished)](GAsyncResult* result) {
                                             GError* error = nullptr;
                                             gchar** unlocked = nullptr;
                                             secret_service_unlock_dbus_paths_finish(service, result, &unlocked,
                                                                                     &error);
                                             const Error failure(error);
                                             const Paths unlockedPaths(unlocked);
                                             if (error)
                                                 finished(failureOf(error));
                                             else if (!unlocked || !unlocked[0])
                                                 finished(accessDenied(QStringLiteral("the keyring stayed locked")));
                                             else
                                                 fetch(service, unlocked[0], finished);
                                         }));
    }

    SecretService* _service = nullptr;
    std::deque<std::function<void()>> _queue;
    bool _running = false;
};

// Whether QtKeychain could choose KWallet here: asked for another back end, or on KDE Plasma (its own detection,
// from the same variables). Everywhere else QtKeychain uses the Secret Service through libsecret.
bool qtKeychainMayChooseAnotherBackend() {
    const QByteArray backend = qgetenv("QTKEYCHAIN_BACKEND");
    if (!backend.isEmpty())
        return backend != "libsecret";
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    if (desktop == "GNOME" || desktop == "Unity" || desktop == "XFCE")
        return false;
    if (desktop == "KDE")
        return true;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu")
        return false;
    if (session == "kde" || session == "kde4")
        return true;
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID"))
        return false;
    return !qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}

#endif

Store& chooseStore() {
#if defined(QUORVANE_SECRET_SERVICE)
    if (!qtKeychainMayChooseAnotherBackend()) {
        static SecretServiceStore store;
        return store;
    }
#endif
    static QtKeychainStore store;
    return store;
}

} // namespace
} // namespace host::keychain

extern "C" Q_DECL_EXPORT host::keychain::Store* quorvane_keychain_store() {
    return &host::keychain::chooseStore();
}
