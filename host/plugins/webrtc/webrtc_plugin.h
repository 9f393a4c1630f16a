#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerWebRtcPlugin(engine::PluginRegistrar& registrar);
}
