/*
 * Reads the user's light or dark choice from the registry and puts it on a window's title bar
 * through the desktop window manager. applyTitleBarTheme joins the two steps, and
 * isThemeChangeMessage tells a message loop when they are worth repeating.
 */
#include "host/platform/windows/win_title_bar.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <cwchar>
#include <dwmapi.h>

namespace host::windows {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

} // namespace

std::optional<bool> appsUseDarkTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A value of another type than DWORD fails here too, so the number is used only after a proper
    // read.
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

bool setDarkTitleBar(void* window, bool dark) {
    const BOOL on = dark ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(static_cast<HWND>(window), kImmersiveDarkMode, &on, sizeof(on)));
}

void applyTitleBarTheme(void* window) {
    if (const auto dark = appsUseDarkTheme())
        setDarkTitleBar(window, *dark);
}

bool isThemeChangeMessage(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // The settings broadcast may carry no name; a zero lParam must not reach the string comparison
    // below.
    if (msg->message != WM_SETTINGCHANGE || msg->lParam == 0)
        return false;
    return std::wcscmp(reinterpret_cast<const wchar_t*>(msg->lParam), L"ImmersiveColorSet") == 0;
}

} // namespace host::windows
