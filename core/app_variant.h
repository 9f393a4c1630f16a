#pragma once

// Build-time variant of the application. This build is the full client for all four roles; the supervisor
// variant (a separate, supervisor-only build) is not produced from this tree.
namespace app_variant {
inline constexpr bool supervisorApp = false;
} // namespace app_variant
