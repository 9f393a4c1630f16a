#pragma once

#include <QLibrary>
#include <QString>

namespace engine {
class Engine;
}

namespace host {

// Loads data/app.so and calls its entry point. The library stays loaded until unload().
class AppLoader {
public:
    // False with `error()` set when the library cannot be loaded, lacks the entry point, or refuses to start.
    bool start(engine::Engine& engine, const QString& libraryPath);
    void unload();
    const QString& error() const { return _error; }

private:
    QLibrary _library;
    QString _error;
};

} // namespace host
