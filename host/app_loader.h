#pragma once

#include <QLibrary>
#include <QString>

namespace engine {
class Engine;
}

namespace host {

// Loads data/app.so and calls its entry point. The library stays loaded until unload().
// It loads on the UI thread, once the window exists. Loading it on a worker thread from the top of main (with every
// symbol bound there) was measured on two cores: the first frame came no earlier, since the toolkit's start and the
// font set-up keep both cores busy by then.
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
