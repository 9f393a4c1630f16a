#pragma once

#include "engine/engine.h"
#include "host/plugins/media_room/media_room_module.h"

#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <memory>

// The thin side of the media plug-ins (media_room, webrtc): the heavy module is loaded on the first call and
// kept for the life of the process (it owns threads and the client core's global state, which must not be
// unloaded). Both plug-ins load the same module and so share its state, such as the chosen devices.
namespace host::media {

inline const QLoggingCategory& lcMediaPlugin() {
    static const QLoggingCategory category("quorvane.media");
    return category;
}

class LazyBackend {
public:
    LazyBackend(QString dataDir, const char* createSymbol)
        : _dataDir(std::move(dataDir))
        , _symbol(createSymbol) {}

    ~LazyBackend() { shutdown(); }

    void setSink(std::shared_ptr<engine::EventSink> sink) { _sink = std::move(sink); }

    QCoro::Task<QVariant> call(QString method, QVariantMap arguments) {
        MediaRoomBackend& backend = _load();
        co_return co_await backend.call(std::move(method), std::move(arguments));
    }

    void shutdown() {
        if (_backend)
            _backend->shutdown();
    }

    // Registers the method channel and its event stream; the module is loaded by the first call.
    static void registerOn(engine::PluginRegistrar& registrar, const std::shared_ptr<LazyBackend>& backend,
                           const QString& channel, const QString& events) {
        registrar.setMethodHandler(channel, [backend](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            co_return co_await backend->call(std::move(method), arguments.toMap());
        });
        registrar.setStreamHandler(events,
                                   {[backend](std::shared_ptr<engine::EventSink> sink) { backend->setSink(sink); },
                                    [backend] { backend->setSink(nullptr); }});
        // Stop capture and leave any room while the engine and the event loop still exist.
        registrar.engine().addShutdownHook([backend] { backend->shutdown(); });
    }

private:
    MediaRoomBackend& _load() {
        if (_backend)
            return *_backend;
        if (!_loadError.isEmpty())
            throw engine::PlatformException(QStringLiteral("unavailable"), _loadError);
        const QString path = QDir(_dataDir).filePath(QString::fromLatin1(kModuleFile));
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<CreateBackendFunction>(library->resolve(_symbol));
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
            qCWarning(lcMediaPlugin) << "media unavailable:" << error;
            throw engine::PlatformException(QStringLiteral("unavailable"), error);
        }
        _library = std::move(library);
        return *_backend;
    }

    QString _dataDir;
    const char* _symbol;
    std::unique_ptr<QLibrary> _library;
    std::unique_ptr<MediaRoomBackend> _backend;
    std::shared_ptr<engine::EventSink> _sink;
    QString _loadError;
};

} // namespace host::media
