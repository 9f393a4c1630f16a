// The application library's entry point, called by the host once the window and the plug-ins exist.

#include "core/main/ui/startup.h"
#include "engine/engine.h"
#include "engine/entry_point.h"

#include <QtGlobal>
#include <cstdio>

extern "C" Q_DECL_EXPORT int quorvane_app_main(engine::Engine* engine) {
    if (!engine) {
        std::fputs("quorvane: started without an engine\n", stderr);
        return 1;
    }
    ApiConfig config;
    try {
        config = ApiConfig::fromEnvironment();
    } catch (const ApiConfigError& e) {
        std::fprintf(stderr, "quorvane: %s\n", e.what());
        return 1;
    }
    auto* startup = new Startup(*engine, std::move(config));
    engine->addShutdownHook([startup] { delete startup; });
    // Runs on the event loop from here; the root view reaches the host when it is ready. A failure from here
    // on ends the process with status 1.
    return launch(startup->run());
}

static_assert(std::is_same_v<decltype(&quorvane_app_main), QuorvaneAppEntryPoint>);
