#pragma once

namespace engine {
class Engine;
}

// The application library exports one C symbol. It returns 0 when start-up has begun; the application
// hands its root view to the engine once the first frame is ready. Any other value is a failure, with the
// reason already written to stderr.
extern "C" {
using QuorvaneAppEntryPoint = int (*)(engine::Engine* engine);
}

namespace engine {
inline constexpr const char* kAppEntrySymbol = "quorvane_app_main";
}
