#pragma once

#include <QString>

namespace engine {
class PluginRegistrar;
}

namespace host {
// Registers the media-room channel and its event stream. Nothing heavy is loaded until the first call.
// `dataDir` defaults to the data folder beside the executable.
void registerMediaRoomPlugin(engine::PluginRegistrar& registrar, QString dataDir = {});
} // namespace host
