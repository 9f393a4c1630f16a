/*
 * Puts the secure-storage handler on the registrar it is given.
 */
#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerSecureStoragePlugin(engine::PluginRegistrar& registrar);
}
