#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {
// The PDF plug-in: opens documents from bytes and renders their pages on a worker thread of its own, so that
// neither opening a large document nor rendering a page holds up the UI thread. Qt PDF is loaded from the module
// data/plugins/pdf_renderer on the first call. Channel methods: engine/channel_names.h.
void registerPdfPlugin(engine::PluginRegistrar& registrar);
} // namespace host
