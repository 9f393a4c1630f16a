#pragma once

#include <QLatin1StringView>

// Names shared by the host's plug-ins and the application: plug-in names, channels and their methods.
namespace engine::channels {

namespace plugins {
inline constexpr QLatin1StringView connectivity{"connectivity"};
inline constexpr QLatin1StringView secureStorage{"secure_storage"};
inline constexpr QLatin1StringView webrtc{"webrtc"};
inline constexpr QLatin1StringView mediaRoom{"media_room"};
inline constexpr QLatin1StringView pdf{"pdf"};
inline constexpr QLatin1StringView permissions{"permissions"};
} // namespace plugins

// Methods: "check" → "wifi" | "ethernet" | "mobile" | "none" | "unknown".
inline constexpr QLatin1StringView connectivity{"quorvane/connectivity"};
// Events: the same texts whenever the reachability changes.
inline constexpr QLatin1StringView connectivityEvents{"quorvane/connectivity/events"};

// Methods: "read" {key} → text or null; "write" {key, value}; "delete" {key}.
inline constexpr QLatin1StringView secureStorage{"quorvane/secure_storage"};

// Devices and the local preview. Methods: "devices" → {cameras, microphones, speakers: [{id, name, isDefault}]};
// "selectDevices" {camera, microphone, speaker} (each optional; "" = the system default) chooses what the media
// room captures from and plays to, failing with "not-found" for an unknown id; "openPreview" {width, height}
// → {previewId, pattern (bool: the test pattern stands in for the camera)}; "resizePreview" {previewId,
// width, height}; "closePreview" {previewId}. Failures also carry "unavailable" (the media module is missing).
inline constexpr QLatin1StringView webrtc{"quorvane/webrtc"};
// Events: {event: "preview", previewId, image (QImage fitted inside the asked size, not mirrored)}.
inline constexpr QLatin1StringView webrtcEvents{"quorvane/webrtc/events"};

// The media room (one at a time). Methods: "connect" {url, token, timeoutMs} → {identity}; "disconnect";
// "setMicrophone" {on}; "setCamera" {on}; "watch" {identity (empty: the own camera), width, height} →
// {watchId}; "resizeWatch" {watchId, width, height}; "unwatch" {watchId}. Failures carry the codes
// "unavailable" (the client library is missing or of another version), "not-connected", "refused",
// "unreachable", "timeout" and "failed".
inline constexpr QLatin1StringView mediaRoom{"quorvane/media_room"};
// Events: {event: "participants", identities: [text]} after every change of the room; {event: "frame",
// watchId, image (QImage, null while there is no video)}; {event: "disconnected", reason}.
inline constexpr QLatin1StringView mediaRoomEvents{"quorvane/media_room/events"};

// Methods: "open" {bytes} → {documentId, pageCount}; "render" {documentId, page (0-based), scale, format} → the
// page on white: JPEG bytes (quality 85) for format "jpeg" (the default), a QImage for "image"; "close"
// {documentId}. Answered from the plug-in's worker thread through the event loop; a page is never rendered
// larger than 8192 px a side or 16 megapixels.
inline constexpr QLatin1StringView pdf{"quorvane/pdf"};

// Methods: "request" {permission: "camera" | "microphone"} → "granted" | "denied";
// "status" {permission} → the same texts.
inline constexpr QLatin1StringView permissions{"quorvane/permissions"};

} // namespace engine::channels
