#include "host/plugins/media_room/media_room_plugin.h"

#include "engine/channel_names.h"
#include "host/plugins/unavailable_plugin.h"

namespace host {
void registerMediaRoomPlugin(engine::PluginRegistrar& registrar) {
    registerUnavailable(registrar, engine::channels::mediaRoom, QStringLiteral("The media-room client"));
}
} // namespace host
