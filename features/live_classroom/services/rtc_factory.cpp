/*
 * Builds the media-room service from two engine channels, one for calls and one for events.
 */
#include "features/live_classroom/services/rtc_factory.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"

std::unique_ptr<RtcService> createRtcService(engine::Engine& engine) {
    // Timing stays at its default, a joinTimeout of 15000 ms.
    return std::make_unique<AgoraRtcServiceImpl>(engine.methodChannel(engine::channels::mediaRoom),
                                                 engine.eventChannel(engine::channels::mediaRoomEvents));
}
