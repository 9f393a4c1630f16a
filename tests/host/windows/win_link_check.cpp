// A tiny Windows program over the host's Win32 files, built with mingw-w64 by win_build_check.sh so that a
// Windows break (a missing header, a wrong signature, a function that does not link) shows on Linux. It is never
// run here; run on Windows it prints what the host would see.

#include "host/command_line.h"
#include "host/platform/native_library.h"
#include "host/platform/windows/win_process.h"
#include "host/platform/windows/win_title_bar.h"

#include <cstdio>

int main() {
    const bool console = host::windows::attachConsole();
    const bool apartment = host::windows::enterComApartment();
    const std::vector<std::string> arguments = host::entryPointArguments(host::windows::commandLine());
    std::printf("console %d, apartment %d, %zu arguments\n", console, apartment, arguments.size());
    for (const std::string& argument : arguments)
        std::printf("  [%s]\n", argument.c_str());

    const auto dark = host::windows::appsUseDarkTheme();
    std::printf("dark apps: %s\n", dark ? (*dark ? "yes" : "no") : "unknown");
    host::windows::applyTitleBarTheme(nullptr); // no window: the system refuses, nothing breaks
    std::printf("dark title bar without a window: %d\n", host::windows::setDarkTitleBar(nullptr, true));
    const unsigned char noMessage[64] = {};
    std::printf("theme change: %d\n", host::windows::isThemeChangeMessage(noMessage));

    std::string error;
    void* kernel =
        host::platform::openLibrary(L"C:\\Windows\\System32\\kernel32.dll", host::platform::SymbolScope::own, &error);
    std::printf("kernel32: %p, GetTickCount64 %p %s\n", kernel, host::platform::librarySymbol(kernel, "GetTickCount64"),
                error.c_str());
    std::printf("since creation %.1f ms, working set %ld kB\n", host::windows::millisecondsSinceCreation(),
                host::windows::workingSetKilobytes());

    if (apartment)
        host::windows::leaveComApartment();
    return 0;
}
