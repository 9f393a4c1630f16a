/*
 * Loads DLLs and looks up their functions through Win32. openLibrary returns the module handle as
 * a plain pointer, which librarySymbol casts back; when loading fails, systemMessage turns the
 * thread's last error into UTF-8 text for the caller.
 */
#include "host/platform/native_library.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace host::platform {

namespace {

std::string utf8(const wchar_t* text, int length) {
    // Without an output buffer this call only measures; the second one writes exactly that many
    // bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string systemMessage(DWORD code) {
    // The system allocates the text and stores its address here, so LocalFree has to release it.
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = length ? utf8(text, static_cast<int>(length)) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    // System messages end in a line break, which would split a sentence that quotes them.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

void* openLibrary(const std::filesystem::path& path, SymbolScope, std::string* error) {
    // The DLLs a library needs are looked for beside it first (the LiveKit core's folder), then where the system
    // keeps its own; never in the working directory.
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module && error)
        *error = systemMessage(GetLastError());
    return module;
}

void* librarySymbol(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

} // namespace host::platform
