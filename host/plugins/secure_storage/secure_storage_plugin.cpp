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

// The store module, one per process, loaded on a thread of its own that the first registration starts: mapping
// QtKeychain and libsecret and connecting to the Secret Service (the module's entry does that) then overlap with
// the building of the window instead of holding up the first read on the UI thread. The operations themselves
// run on the UI thread, as QtKeychain's jobs expect, so an answer costs no extra hop between threads.
class StoreLoader {
public:
    static StoreLoader& instance(const QString& modulePath) {
        if (!_instance) {
            _instance = new StoreLoader(modulePath);
            // A load still under way ends before the application object goes. A connection to the Secret Service
            // that hangs (the D-Bus time-out is 25 s) does not hold up the end of the process: past the deadline the
            // loader is left, with its thread, to end with the process.
            qAddPostRoutine([] {
                if (_instance->_thread->wait(QDeadlineTimer(kExitWaitMs)))
                    delete _instance;
                else
                    qCWarning(lcSecureStorage) << "the keychain was still connecting at exit";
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

// Starts an operation on the store; its answer comes through the future. Not a coroutine: the callback is built
// outside one.
QFuture<Answer> startOn(keychain::Store& store, const Operation& operation) {
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();
    operation(store, [promise](Answer answer) {
        promise->addResult(std::move(answer));
        promise->finish();
    });
    return future;
}

// Always answers from the event loop, never within the call, as QtKeychain's jobs do: a failure thrown within
// the call runs through the callers' coroutines before they first suspend, which the session read does not
// survive (a use after free under ASan).
QCoro::Task<QVariant> answerOf(QFuture<Answer> future) {
    {
        QFutureWatcher<Answer> watcher;
        watcher.setFuture(future); // reports an answer that came meanwhile as well
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    const Answer answer = future.result();
    if (!answer.failure.isEmpty())
        throw engine::PlatformException(answer.failure, answer.message);
    co_return answer.value ? QVariant(*answer.value) : QVariant();
}

QCoro::Task<QVariant> run(StoreLoader& loader, Operation operation) {
    keychain::Store* store = co_await loader.store();
    if (!store)
        throw engine::PlatformException(
            QStringLiteral("unavailable"), QStringLiteral("The system keychain is not available: %1").arg(loader.error()));
    const QFuture<Answer> future = startOn(*store, operation);
    co_return co_await answerOf(future);
}

// The operation a call asks for; nothing for a method the plug-in does not know. Not a coroutine: the operations
// are built outside one.
std::optional<Operation> operationFor(const QString& method, const QString& key, const QVariantMap& args) {
    if (method == QLatin1String("read"))
        return Operation([key](keychain::Store& store, keychain::Done done) { store.read(key, std::move(done)); });
    if (method == QLatin1String("write")) {
        const QString value = args.value(QStringLiteral("value")).toString();
        return Operation([key, value](keychain::Store& store, keychain::Done done) {
            store.write(key, value, std::move(done));
        });
    }
    if (method == QLatin1String("delete"))
        return Operation([key](keychain::Store& store, keychain::Done done) { store.remove(key, std::move(done)); });
    return std::nullopt;
}

QCoro::Task<QVariant> handle(StoreLoader& loader, QString method, QVariant arguments) {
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
    const QString app = engine.project().applicationLibrary;
    const QString data = app.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data")
                                       : QFileInfo(app).absolutePath();
    return data + QStringLiteral("/plugins/keychain_store");
}

} // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {
    StoreLoader& loader = StoreLoader::instance(modulePath(registrar.engine()));
    registrar.setMethodHandler(engine::channels::secureStorage, [&loader](QString method, QVariant arguments) {
        return handle(loader, std::move(method), std::move(arguments));
    });
}

} // namespace host
