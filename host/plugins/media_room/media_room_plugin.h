#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerMediaRoomPlugin(engine::PluginRegistrar& registrar);
}
