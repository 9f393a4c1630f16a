#pragma once

// The title bar's colours follow the user's "app mode" (light or dark) in Windows' personalisation settings,
// from the first frame and whenever the setting changes. Plain Win32, no Qt inside; a window is its HWND.

#include <optional>

namespace host::windows {

// Whether the user chose dark apps (AppsUseLightTheme = 0); empty when the setting cannot be read.
std::optional<bool> appsUseDarkTheme();

// Sets the desktop window manager's immersive dark-mode attribute of the window. False when the system refuses
// (before Windows 10 1809 it has no such attribute).
bool setDarkTitleBar(void* window, bool dark);

// The two together: a setting that cannot be read leaves the title bar as it is.
void applyTitleBarTheme(void* window);

// Whether a window message (a pointer to MSG) announces that the theme may have changed: the colourisation
// message of the desktop window manager, or the settings broadcast naming "ImmersiveColorSet", which is the one
// Windows 10 and 11 send when the app mode is switched.
bool isThemeChangeMessage(const void* message);

} // namespace host::windows
