#include "host/plugins/connectivity/connectivity_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/connectivity/network_monitor.h"

#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcConnectivity, "quorvane.connectivity")

// The module with the Qt Network code. It is mapped on a thread of its own, started by the first question, so the
// UI thread never waits for the dynamic loader; only the look-up of its entry point runs on the UI thread.
class MonitorModule {
public:
    explicit MonitorModule(QString path)
        : _library(std::move(path)) {
        _library.setLoadHints(QLibrary::PreventUnloadHint);
    }
    MonitorModule(const MonitorModule&) = delete;
    MonitorModule& operator=(const MonitorModule&) = delete;
    ~MonitorModule() { waitForLoader(); }

    // The monitor, or nullptr where the module cannot be loaded (the status then stays "unknown").
    // Until the module is in, the answer always comes from the event loop, never within the call.
    static QCoro::Task<connectivity::Monitor*> monitor(std::shared_ptr<MonitorModule> self) {
        if (self->_monitor || self->_failed)
            co_return self->_monitor;
        if (!self->_loader) {
            QPromise<void> promise;
            self->_loaded = promise.future();
            promise.start();
            self->_loader = QThread::create([library = &self->_library, promise = std::move(promise)]() mutable {
                library->load();
                promise.finish();
            });
            self->_loader->start();
        }
        {
            QFutureWatcher<void> watcher;
            watcher.setFuture(self->_loaded); // reports a load that finished meanwhile as well
            co_await qCoro(&watcher, &QFutureWatcherBase::finished);
        }
        if (!self->_monitor && !self->_failed) {
            auto entry =
                reinterpret_cast<connectivity::MonitorEntry>(self->_library.resolve(connectivity::kMonitorSymbol));
            self->_monitor = entry ? entry() : nullptr;
            self->_failed = !self->_monitor;
            if (self->_failed)
                qCWarning(lcConnectivity) << "cannot load the network monitor:" << self->_library.errorString();
        }
        co_return self->_monitor;
    }

    void waitForLoader() {
        if (_loader) {
            _loader->wait();
            delete _loader;
            _loader = nullptr;
        }
    }

private:
    QLibrary _library;
    QThread* _loader = nullptr;
    QFuture<void> _loaded;
    connectivity::Monitor* _monitor = nullptr;
    bool _failed = false;
};

QString modulePath(const engine::Engine& engine) {
    return engine.dataDirectory() + QStringLiteral("/plugins/network_monitor");
}

QCoro::Task<QVariant> handle(std::shared_ptr<MonitorModule> module, QString method) {
    if (method != QLatin1String("check"))
        throw engine::MissingPluginException(engine::channels::connectivity, method);
    connectivity::Monitor* monitor = co_await MonitorModule::monitor(std::move(module));
    co_return monitor ? monitor->status() : QStringLiteral("unknown");
}

// One listening session of the events channel: it sends the status once known and on every change, until it is
// cancelled, which may come before the module has loaded.
struct Listening {
    QObject context; // the change connection ends with it
    bool cancelled = false;
};

QCoro::Task<> listen(std::shared_ptr<MonitorModule> module, std::shared_ptr<engine::EventSink> sink,
                     std::shared_ptr<Listening> listening) {
    connectivity::Monitor* monitor = co_await MonitorModule::monitor(std::move(module));
    if (listening->cancelled)
        co_return;
    if (monitor)
        monitor->onChange(&listening->context, [sink, monitor] { sink->success(monitor->status()); });
    sink->success(monitor ? monitor->status() : QStringLiteral("unknown"));
}

} // namespace

void registerConnectivityPlugin(engine::PluginRegistrar& registrar) {
    auto module = std::make_shared<MonitorModule>(modulePath(registrar.engine()));
    // Where no backend exists (no NetworkManager, say) the status stays "unknown".
    registrar.setMethodHandler(engine::channels::connectivity,
                               [module](QString method, QVariant) { return handle(module, std::move(method)); });

    auto listening = std::make_shared<std::shared_ptr<Listening>>();
    registrar.setStreamHandler(engine::channels::connectivityEvents,
                               {[module, listening](std::shared_ptr<engine::EventSink> sink) {
                                    *listening = std::make_shared<Listening>();
                                    // Runs to its end on its own; nothing waits for it.
                                    (void)listen(module, std::move(sink), *listening);
                                },
                                [listening] {
                                    if (*listening)
                                        (*listening)->cancelled = true;
                                    listening->reset();
                                }});
    // A load still running ends while the engine is still whole.
    registrar.engine().addShutdownHook([module] { module->waitForLoader(); });
}

} // namespace host
