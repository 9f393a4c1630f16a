/*
 * Connects the media-room channel and its events to a LazyBackend, which the registered handlers
 * share and keep alive.
 */
#include "host/plugins/media_room/media_room_plugin.h"

#include "engine/channel_names.h"
#include "host/plugins/media_room/lazy_backend.h"

#include <QCoreApplication>

namespace host {

void registerMediaRoomPlugin(engine::PluginRegistrar& registrar, QString dataDir) {
    // Resolved here, at registration, since applicationDirPath needs the application object to
    // exist already.
    if (dataDir.isEmpty())
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    media::LazyBackend::registerOn(registrar,
                                   std::make_shared<media::LazyBackend>(dataDir, media::kCreateBackendSymbol),
                                   engine::channels::mediaRoom, engine::channels::mediaRoomEvents);
}

} // namespace host
