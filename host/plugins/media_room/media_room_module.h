#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>

// The boundary between the media_room plug-in, which the host registers at start, and its heavy part
// (the room client over LiveKit's client core, Qt Multimedia capture, protobuf), a shared module that the
// plug-in loads on the first call so that starting the program costs nothing.
namespace host::media {

// Events for the application, delivered on the UI thread.
using EventEmitter = std::function<void(const QVariant& event)>;

class MediaRoomBackend {
public:
    virtual ~MediaRoomBackend() = default;
    // One method call of the channel; fails with engine::PlatformException.
    virtual QCoro::Task<QVariant> call(QString method, QVariantMap arguments) = 0;
    // Leave any room and stop every capture; called before the host goes away.
    virtual void shutdown() = 0;
};

// Resolved by name in the module. `dataDir` is the program's data folder. Returns null on failure, with the
// reason in `error`.
using CreateBackendFunction = MediaRoomBackend* (*)(const QString& dataDir, EventEmitter emit, QString* error);
inline constexpr const char* kCreateBackendSymbol = "quorvane_media_room_create";
// The devices and local preview of the webrtc plug-in, from the same module and of the same shape.
inline constexpr const char* kCreateWebRtcSymbol = "quorvane_webrtc_create";
// Without a suffix: the loader adds the platform's own (.so, .dll).
inline constexpr const char* kModuleFile = "plugins/media_room_impl";

} // namespace host::media
