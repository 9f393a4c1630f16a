#include "host/plugins/secure_storage/secure_storage_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/keychain_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QVariantMap>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcSecureStorage, "quorvane.keychain")

using keychain::Answer;
using Operation = std::function<void(keychain::Store&, keychain::Done)>;

// How long the end of the process waits for the keychain module to finish loading.
constexpr int kExitWaitMs = 2000;

// The store module, one per process, loaded on a thread of its own that the first registration starts, so that
// mapping QtKeychain overlaps with the building of the window instead of coming before main(). The operations
// themselves run on the UI thread, as QtKeychain's jobs expect, so an answer costs no hop between threads.
// (Connecting to the Secret Service on that thread as well was measured: the first read follows the registration
// too closely for it to gain, and on two busy cores the first frame came later.)
class StoreLoader {
public:
    static StoreLoader& instance(const QString& modulePath) {
        if (!_instance) {
            _instance = new StoreLoader(modulePath);
            // A load still under way ends before the application object goes; one that hangs (a file system that
            // does not answer) does not hold up the end of the process: past the deadline the loader is left, with
            // its thread, to end with the process.
            qAddPostRoutine([] {
                if (_instance->_thread->wait(QDeadlineTimer(kExitWaitMs)))
                    delete _instance;
                else
                    qCWarning(lcSecureStorage) << "the keychain module was still loading at exit";
                _instance = nullptr;
            });
        }
        return *_instance;
    }

    // The store, or nullptr with the reason in error(). Until the load has ended the answer comes from the event
    // loop, never within the call.
    QCoro::Task<keychain::Store*> store() {
        if (!_done) {
            {
                QFutureWatcher<void> watcher;
                watcher.setFuture(_loaded); // reports a load that ended meanwhile as well
                co_await qCoro(&watcher, &QFutureWatcherBase::finished);
            }
            if (!std::exchange(_done, true) && !_store)
                qCWarning(lcSecureStorage) << "cannot load the keychain module:" << _error;
        }
        co_return _store;
    }

    const QString& error() const { return _error; }

private:
    explicit StoreLoader(QString modulePath)
        : _library(std::move(modulePath)) {
        _library.setLoadHints(QLibrary::PreventUnloadHint);
        QPromise<void> promise;
        _loaded = promise.future();
        promise.start();
        // Written by the loading thread before it finishes the promise, read on the UI thread only after.
        _thread.reset(QThread::create([this, promise = std::move(promise)]() mutable {
            auto entry = reinterpret_cast<keychain::StoreEntry>(_library.resolve(keychain::kStoreSymbol));
            _store = entry ? entry() : nullptr;
            if (!_store)
                _error = _library.errorString();
            promise.finish();
        }));
        _thread->setObjectName(QStringLiteral("keychain-load"));
        _thread->start();
    }
    ~StoreLoader() = default;

    static inline StoreLoader* _instance = nullptr;
    QLibrary _library;
    std::unique_ptr<QThread> _thread;
    QFuture<void> _loaded;
    keychain::Store* _store = nullptr;
    QString _error;
    bool _done = false;
};

// On Linux every keychain QtKeychain can use (the Secret Service, KWallet) is reached over the D-Bus session bus.
// With no bus to reach (no address in the environment, no bus socket in the runtime directory, and no X display for
// D-Bus to start one for), no operation can succeed; finding that out through QtKeychain would first load the Secret
// Service client and GIO on the UI thread, some ten libraries, for a failure known in advance.
bool sessionBusReachable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
#else
    return true;
#endif
}

// The store without a session bus: every operation fails at once, as the keychain would.
class NoSessionBusStore final : public keychain::Store {
public:
    void read(const QString&, keychain::Done done) override { done(failure()); }
    void write(const QString&, const QString&, keychain::Done done) override { done(failure()); }
    void remove(const QString&, keychain::Done done) override { done(failure()); }

private:
    static Answer failure() {
        return {QStringLiteral("unavailable"),
                QStringLiteral("The system keychain is not available (on Linux a Secret Service such as gnome-keyring "
                               "or KWallet must be running): there is no D-Bus session bus"),
                {}};
    }
};

keychain::Store& storeWithoutSessionBus() {
    static NoSessionBusStore store;
    return store;
}

// Where an operation's answer meets the coroutine that waits for it.
struct Pending {
    std::optional<Answer> answer;
    std::coroutine_handle<> waiting;
};

// Resumes the waiting coroutine straight from the job's `finished`, as awaiting the job's signal did, not one
// event-loop pass later behind the start-up's other events. QtKeychain's jobs never finish within `start()`;
// should an answer come within the call all the same, the coroutine still resumes from the event loop: a failure
// thrown within the call runs through the callers' coroutines before they first suspend, which the session read
// does not survive (a use after free under ASan).
class AnswerAwaiter {
public:
    explicit AnswerAwaiter(std::shared_ptr<Pending> pending)
        : _pending(std::move(pending)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        _pending->waiting = waiting;
        if (_pending->answer)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [pending = _pending] {
                    if (const auto waiting = std::exchange(pending->waiting, {}))
                        waiting.resume();
                },
                Qt::QueuedConnection);
    }
    Answer await_resume() { return std::move(*_pending->answer); }

private:
    std::shared_ptr<Pending> _pending;
};

// Starts an operation on the store. Not a coroutine: the callback is built outside one.
std::shared_ptr<Pending> startOn(keychain::Store& store, const Operation& operation) {
    auto pending = std::make_shared<Pending>();
    operation(store, [pending](Answer answer) {
        pending->answer = std::move(answer);
        if (const auto waiting = std::exchange(pending->waiting, {}))
            waiting.resume();
    });
    return pending;
}

// Runs an operation on the loaded store; without a loader (no session bus), on the store that fails at once.
QCoro::Task<QVariant> run(StoreLoader* loader, Operation operation) {
    keychain::Store* store = loader ? co_await loader->store() : &storeWithoutSessionBus();
    if (!store)
        throw engine::PlatformException(
            QStringLiteral("unavailable"),
            QStringLiteral("The system keychain is not available: %1").arg(loader->error()));
    const std::shared_ptr<Pending> pending = startOn(*store, operation);
    // A coroutine destroyed while it waits is not resumed.
    struct Forget {
        std::shared_ptr<Pending> pending;
        ~Forget() { pending->waiting = {}; }
    } forget{pending};
    const Answer answer = co_await AnswerAwaiter(pending);
    if (!answer.failure.isEmpty())
        throw engine::PlatformException(answer.failure, answer.message);
    co_return answer.value ? QVariant(*answer.value) : QVariant();
}

// The operation a call asks for; nothing for a method the plug-in does not know. Not a coroutine: the operations
// are built outside one.
std::optional<Operation> operationFor(const QString& method, const QString& key, const QVariantMap& args) {
    if (method == QLatin1String("read"))
        return Operation([key](keychain::Store& store, keychain::Done done) { store.read(key, std::move(done)); });
    if (method == QLatin1String("write")) {
        const QString value = args.value(QStringLiteral("value")).toString();
        return Operation(
            [key, value](keychain::Store& store, keychain::Done done) { store.write(key, value, std::move(done)); });
    }
    if (method == QLatin1String("delete"))
        return Operation([key](keychain::Store& store, keychain::Done done) { store.remove(key, std::move(done)); });
    return std::nullopt;
}

QCoro::Task<QVariant> handle(StoreLoader* loader, QString method, QVariant arguments) {
    const QVariantMap args = arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (key.isEmpty())
        throw engine::PlatformException(QStringLiteral("bad-arguments"), QStringLiteral("A key is required"));
    std::optional<Operation> operation = operationFor(method, key, args);
    if (!operation)
        throw engine::MissingPluginException(engine::channels::secureStorage, method);
    co_return co_await run(loader, std::move(*operation));
}

QString modulePath(const engine::Engine& engine) {
    return engine.dataDirectory() + QStringLiteral("/plugins/keychain_store");
}

} // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {
    // Without a session bus the keychain module is not loaded at all.
    StoreLoader* loader = sessionBusReachable() ? &StoreLoader::instance(modulePath(registrar.engine())) : nullptr;
    registrar.setMethodHandler(engine::channels::secureStorage, [loader](QString method, QVariant arguments) {
        return handle(loader, std::move(method), std::move(arguments));
    });
}

} // namespace host
