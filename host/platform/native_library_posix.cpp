#include "host/platform/native_library.h"

#include <dlfcn.h>

namespace host::platform {

void* openLibrary(const std::filesystem::path& path, SymbolScope scope, std::string* error) {
    // Every symbol bound at once: a library that lacks one fails here, not in the middle of a call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | (scope == SymbolScope::shared ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "unknown error";
    }
    return handle;
}

void* librarySymbol(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

} // namespace host::platform
