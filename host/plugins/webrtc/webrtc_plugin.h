#pragma once

#include <QString>

namespace engine {
class PluginRegistrar;
}

namespace host {
// Registers the devices channel (cameras, microphones, speakers, the local preview) and its event stream.
// Capture lives in the media module (data/plugins/media_room_impl.so), loaded on the first call and shared
// with the media_room plug-in. `dataDir` defaults to the data folder beside the executable.
void registerWebRtcPlugin(engine::PluginRegistrar& registrar, QString dataDir = {});
} // namespace host
