#include "host/plugins/webrtc/webrtc_plugin.h"

#include "engine/channel_names.h"
#include "host/plugins/unavailable_plugin.h"

namespace host {
void registerWebRtcPlugin(engine::PluginRegistrar& registrar) {
    registerUnavailable(registrar, engine::channels::webrtc, QStringLiteral("The WebRTC engine"));
}
} // namespace host
