/*
 * Declares the function that registers the connectivity plug-in with the engine.
 */
#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerConnectivityPlugin(engine::PluginRegistrar& registrar);
}
