#include "host/platform/windows/win_process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

namespace host::windows {

namespace {

// Reopens one standard stream on the new console; when that fails, the console's descriptor is duplicated onto
// the stream's so that at least the C runtime's writes reach it.
void reopenOn(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) == 0)
        return;
    FILE* console = nullptr;
    if (fopen_s(&console, "CONOUT$", "w") != 0 || !console)
        return;
    _dup2(_fileno(console), descriptor);
    // The duplicate stays open on the descriptor; the stream that made it is no longer needed.
    fclose(console);
}

} // namespace

bool attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return true;
    if (!IsDebuggerPresent() || !AllocConsole())
        return false;
    reopenOn(stdout, 1);
    reopenOn(stderr, 2);
    // The C++ streams sit on the C ones: drop whatever state they kept from the descriptors before.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
    return true;
}

bool enterComApartment() {
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void leaveComApartment() {
    CoUninitialize();
}

std::vector<std::u16string> commandLine() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::u16string> out;
    out.reserve(static_cast<std::size_t>(count));
    // wchar_t is a UTF-16 code unit on Windows.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    for (int i = 0; i < count; ++i) {
        const wchar_t* argument = arguments[i];
        out.emplace_back(reinterpret_cast<const char16_t*>(argument), wcslen(argument));
    }
    LocalFree(arguments);
    return out;
}

double millisecondsSinceCreation() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns.
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

long workingSetKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

} // namespace host::windows
