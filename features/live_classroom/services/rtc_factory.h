#pragma once

#include "features/live_classroom/services/rtc_service.h"

#include <memory>

namespace engine {
class Engine;
}

// The one RtcService of the application: the LiveKit room client of the host's media_room plug-in.
std::unique_ptr<RtcService> createRtcService(engine::Engine& engine);
