/*
 * Hooks the two webrtc channels to a lazily loaded media backend, made here for one registration
 * and passed on as a shared pointer, with a default data folder.
 */
#include "host/plugins/webrtc/webrtc_plugin.h"

#include "engine/channel_names.h"
#include "host/plugins/media_room/lazy_backend.h"

#include <QCoreApplication>

namespace host {

void registerWebRtcPlugin(engine::PluginRegistrar& registrar, QString dataDir) {
    if (dataDir.isEmpty())
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    media::LazyBackend::registerOn(registrar, std::make_shared<media::LazyBackend>(dataDir, media::kCreateWebRtcSymbol),
                                   engine::channels::webrtc, engine::channels::webrtcEvents);
}

} // namespace host
