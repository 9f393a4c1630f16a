#pragma once

// Loading a shared library by path and finding its C symbols: dlopen here, LoadLibraryW on Windows. No Qt
// inside, so that the Windows side compiles with the mingw-w64 cross compiler (tests/host/windows). A library
// opened here stays loaded for the rest of the process.

#include <filesystem>
#include <string>

namespace host::platform {

enum class SymbolScope {
    own,    // the library's symbols stay its own
    shared, // they also resolve the symbols of libraries opened after it (POSIX; on Windows imports are by DLL)
};

// The library's handle; null with the system's reason in `error`.
void* openLibrary(const std::filesystem::path& path, SymbolScope scope, std::string* error);
// A symbol of an opened library; null when it has none of that name.
void* librarySymbol(void* library, const char* name);

} // namespace host::platform
