/*
 * Answers camera and microphone permission calls with "granted"; other permission names throw.
 */
#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerPermissionsPlugin(engine::PluginRegistrar& registrar);
}
