#pragma once

#include <chrono>

namespace engine {
class PluginRegistrar;
}

namespace host {
namespace pdf {
class Renderer;
}

// Limits and durations of the PDF plug-in; tests shorten the durations and may hand in a renderer.
struct PdfPluginOptions {
    // The largest document opened. Uploads allow 20 MB; the rest is headroom for documents made elsewhere.
    static constexpr long long kMaxDocumentBytes = 32LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kStopWait{300};
    static constexpr std::chrono::milliseconds kRenderTimeout{20000};

    // How long quitting waits for a render under way; after that the worker finishes it alone and ends.
    std::chrono::milliseconds stopWait = kStopWait;
    // How long a caller waits for a page before the render fails as "timeout". Qt PDF cannot interrupt a
    // render once it has started, so this bounds the wait, not the work.
    std::chrono::milliseconds renderTimeout = kRenderTimeout;
    // Used instead of loading the Qt PDF module when set (tests). Must outlive the plug-in's worker.
    pdf::Renderer* renderer = nullptr;
};

// The PDF plug-in: opens documents from bytes and renders their pages on a worker thread of its own, so that
// neither opening a large document nor rendering a page holds up the UI thread. Qt PDF is loaded from the module
// data/plugins/pdf_renderer on the first call. Channel methods: engine/channel_names.h.
void registerPdfPlugin(engine::PluginRegistrar& registrar, PdfPluginOptions options = {});
} // namespace host
