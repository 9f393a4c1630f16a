/*
 * Starts the application from a shared library in steps: find the file, load it, resolve the entry
 * symbol, call it with the engine. The first step to fail stores its message and ends the start.
 */
#include "host/app_loader.h"

#include "engine/engine.h"
#include "engine/entry_point.h"

#include <QFileInfo>

namespace host {

bool AppLoader::start(engine::Engine& engine, const QString& libraryPath) {
    if (!QFileInfo::exists(libraryPath)) {
        _error = QStringLiteral("the application library %1 is missing").arg(libraryPath);
        return false;
    }
    _library.setFileName(libraryPath);
    if (!_library.load()) {
        _error = QStringLiteral("cannot load %1: %2").arg(libraryPath, _library.errorString());
        return false;
    }
    // The cast is unchecked, so the exported function must have exactly this type's signature.
    auto entry = reinterpret_cast<QuorvaneAppEntryPoint>(_library.resolve(engine::kAppEntrySymbol));
    if (!entry) {
        _error = QStringLiteral("%1 has no entry point %2").arg(libraryPath, QLatin1String(engine::kAppEntrySymbol));
        return false;
    }
    // Any status but 0 is a failure; the library stays loaded even then.
    if (const int status = entry(&engine); status != 0) {
        _error = QStringLiteral("the application failed to start (status %1)").arg(status);
        return false;
    }
    return true;
}

void AppLoader::unload() {
    if (_library.isLoaded())
        _library.unload();
}

} // namespace host
