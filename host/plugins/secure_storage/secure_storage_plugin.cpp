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
#include <optional>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcSecureStorage, "quorvane.keychain")

using keychain::Answer;
using Operation = std::function<void(keychain::Store&, keychain::Done)>;

// How long the end of the process waits for keychain writes still under way.
constexpr int kShutdownWaitMs = 3000;

// The keychain's own thread, one per process: QtKeychain keeps one job queue per process, and libsecret one
// connection, both bound to the thread that first used them. It loads the store module as its first work, as soon
// as the plug-in is registered, so the UI thread neither loads QtKeychain and libsecret nor waits on the Secret
// Service's D-Bus traffic. Operations run in the order they are given; answers come back through futures.
class KeychainThread {
public:
    // The thread, started by the first registration with the module path it gives.
    static KeychainThread& instance(const QString& modulePath) {
        if (!_instance) {
            _instance = new KeychainThread(modulePath);
            // Ends before the application object goes, after the last engine has shut down.
            qAddPostRoutine([] {
                delete _instance;
                _instance = nullptr;
            });
        }
        return *_instance;
    }

    QFuture<Answer> post(Operation operation) {
        auto promise = std::make_shared<QPromise<Answer>>();
        promise->start();
        QFuture<Answer> future = promise->future();
        QMetaObject::invokeMethod(
            _context,
            [this, operation = std::move(operation), promise] {
                keychain::Store* store = loadStore();
                if (!store) {
                    promise->addResult(Answer{QStringLiteral("unavailable"),
                                              QStringLiteral("The system keychain is not available: %1").arg(_loadError),
                                              {}});
                    promise->finish();
                    return;
                }
                ++_running;
                operation(*store, [this, promise](Answer answer) {
                    promise->addResult(std::move(answer));
                    promise->finish();
                    --_running;
                    quitWhenIdle();
                });
            },
            Qt::QueuedConnection);
        return future;
    }

private:
    explicit KeychainThread(QString modulePath)
        : _library(std::move(modulePath)) {
        _library.setLoadHints(QLibrary::PreventUnloadHint);
        _thread.setObjectName(QStringLiteral("keychain"));
        _context = new QObject;
        _context->moveToThread(&_thread);
        QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater, Qt::DirectConnection);
        _thread.start();
        QMetaObject::invokeMethod(_context, [this] { loadStore(); }, Qt::QueuedConnection);
    }

    // Writes under way are finished first, so that a session saved just before the window closed is not lost;
    // operations not yet started fail as "closed".
    ~KeychainThread() {
        QMetaObject::invokeMethod(
            _context,
            [this] {
                _stopping = true;
                quitWhenIdle();
            },
            Qt::QueuedConnection);
        if (!_thread.wait(QDeadlineTimer(kShutdownWaitMs))) {
            qCWarning(lcSecureStorage) << "keychain operations still under way at exit";
            _thread.quit();
            _thread.wait();
        }
    }

    // On the keychain thread.
    void quitWhenIdle() {
        if (_stopping && _running == 0)
            _thread.quit();
    }

    // On the keychain thread.
    keychain::Store* loadStore() {
        if (!_store && _loadError.isEmpty()) {
            auto entry = reinterpret_cast<keychain::StoreEntry>(_library.resolve(keychain::kStoreSymbol));
            _store = entry ? entry() : nullptr;
            if (!_store) {
                _loadError = _library.errorString();
                qCWarning(lcSecureStorage) << "cannot load the keychain module:" << _loadError;
            }
        }
        return _store;
    }

    static inline KeychainThread* _instance = nullptr;
    QThread _thread;
    QObject* _context = nullptr; // lives on the thread; runs the posted operations
    QLibrary _library;
    keychain::Store* _store = nullptr;
    QString _loadError;
    int _running = 0;
    bool _stopping = false;
};

// Always answers from the event loop, never within the call, even when the keychain thread was quicker than the
// caller, as the jobs on the UI thread used to: a failure thrown within the call runs through the callers'
// coroutines before they first suspend, which the session read does not survive (a use after free under ASan).
QCoro::Task<QVariant> answerOf(QFuture<Answer> future) {
    {
        QFutureWatcher<Answer> watcher;
        watcher.setFuture(future); // reports an answer that came meanwhile as well
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    if (future.resultCount() == 0)
        throw engine::PlatformException(QStringLiteral("closed"), QStringLiteral("The keychain has stopped"));
    const Answer answer = future.result();
    if (!answer.failure.isEmpty())
        throw engine::PlatformException(answer.failure, answer.message);
    co_return answer.value ? QVariant(*answer.value) : QVariant();
}

// Starts an operation on the keychain thread; nothing for a method the plug-in does not know. Not a coroutine:
// the operations are built outside one.
std::optional<QFuture<Answer>> start(KeychainThread& keychain, const QString& method, const QString& key,
                                     const QVariantMap& args) {
    if (method == QLatin1String("read"))
        return keychain.post([key](keychain::Store& store, keychain::Done done) { store.read(key, std::move(done)); });
    if (method == QLatin1String("write")) {
        const QString value = args.value(QStringLiteral("value")).toString();
        return keychain.post([key, value](keychain::Store& store, keychain::Done done) {
            store.write(key, value, std::move(done));
        });
    }
    if (method == QLatin1String("delete"))
        return keychain.post(
            [key](keychain::Store& store, keychain::Done done) { store.remove(key, std::move(done)); });
    return std::nullopt;
}

QCoro::Task<QVariant> handle(KeychainThread& keychain, QString method, QVariant arguments) {
    const QVariantMap args = arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (key.isEmpty())
        throw engine::PlatformException(QStringLiteral("bad-arguments"), QStringLiteral("A key is required"));
    std::optional<QFuture<Answer>> started = start(keychain, method, key, args);
    if (!started)
        throw engine::MissingPluginException(engine::channels::secureStorage, method);
    co_return co_await answerOf(std::move(*started));
}

QString modulePath(const engine::Engine& engine) {
    const QString app = engine.project().applicationLibrary;
    const QString data = app.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data")
                                       : QFileInfo(app).absolutePath();
    return data + QStringLiteral("/plugins/keychain_store");
}

} // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {
    KeychainThread& keychain = KeychainThread::instance(modulePath(registrar.engine()));
    registrar.setMethodHandler(engine::channels::secureStorage, [&keychain](QString method, QVariant arguments) {
        return handle(keychain, std::move(method), std::move(arguments));
    });
}

} // namespace host
