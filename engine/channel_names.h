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

// Placeholders until the classroom lands: every method fails with "unavailable".
inline constexpr QLatin1StringView webrtc{"quorvane/webrtc"};
inline constexpr QLatin1StringView mediaRoom{"quorvane/media_room"};

// Methods: "open" {bytes} → {documentId, pageCount}; "render" {documentId, page (0-based), scale} → JPEG bytes;
// "close" {documentId}.
inline constexpr QLatin1StringView pdf{"quorvane/pdf"};

// Methods: "request" {permission: "camera" | "microphone"} → "granted" | "denied";
// "status" {permission} → the same texts.
inline constexpr QLatin1StringView permissions{"quorvane/permissions"};

} // namespace engine::channels
