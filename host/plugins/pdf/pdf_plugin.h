#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
void registerPdfPlugin(engine::PluginRegistrar& registrar);
}
