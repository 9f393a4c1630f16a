#include "host/plugins/media_room/media_room_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/media_room/media_room_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcMediaPlugin, "quorvane.media")

namespace host {
namespace {

// Loads the module on first use and keeps it for the life of the process (it owns threads and the core's
// global state, which must not be unloaded).
class MediaRoomPlugin {
public:
    explicit MediaRoomPlugin(QString dataDir)
        : _dataDir(std::move(dataDir)) {}

    ~MediaRoomPlugin() {
        if (_backend)
            _backend->shutdown();
    }

    void setSink(std::shared_ptr<engine::EventSink> sink) { _sink = std::move(sink); }

    QCoro::Task<QVariant> call(QString method, QVariantMap arguments) {
        media::MediaRoomBackend& backend = _load();
        co_return co_await backend.call(std::move(method), std::move(arguments));
    }

    void shutdown() {
        if (_backend)
            _backend->shutdown();
    }

private:
    media::MediaRoomBackend& _load() {
        if (_backend)
            return *_backend;
        if (!_loadError.isEmpty())
            throw engine::PlatformException(QStringLiteral("unavailable"), _loadError);
        const QString path = QDir(_dataDir).filePath(QString::fromLatin1(media::kModuleFile));
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<media::CreateBackendFunction>(library->resolve(media::kCreateBackendSymbol));
        QString error;
        if (!create) {
            error = QStringLiteral("The media module %1 cannot be loaded: %2").arg(path, library->errorString());
        } else {
            _backend.reset(create(
                _dataDir,
                [this](const QVariant& event) {
                    if (_sink)
                        _sink->success(event);
                },
                &error));
        }
        if (!_backend) {
            _loadError = error;
            qCWarning(lcMediaPlugin) << "media room unavailable:" << error;
            throw engine::PlatformException(QStringLiteral("unavailable"), error);
        }
        _library = std::move(library);
        return *_backend;
    }

    QString _dataDir;
    std::unique_ptr<QLibrary> _library;
    std::unique_ptr<media::MediaRoomBackend> _backend;
    std::shared_ptr<engine::EventSink> _sink;
    QString _loadError;
};

} // namespace

void registerMediaRoomPlugin(engine::PluginRegistrar& registrar, QString dataDir) {
    if (dataDir.isEmpty())
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    auto plugin = std::make_shared<MediaRoomPlugin>(dataDir);
    registrar.setMethodHandler(engine::channels::mediaRoom,
                               [plugin](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                                   co_return co_await plugin->call(std::move(method), arguments.toMap());
                               });
    registrar.setStreamHandler(engine::channels::mediaRoomEvents,
                               {[plugin](std::shared_ptr<engine::EventSink> sink) { plugin->setSink(sink); },
                                [plugin] { plugin->setSink(nullptr); }});
    // Leave the room while the engine and the event loop still exist.
    registrar.engine().addShutdownHook([plugin] { plugin->shutdown(); });
}

} // namespace host
