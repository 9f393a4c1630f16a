#pragma once

#include <QString>
#include <future>
#include <memory>

class QThread;

namespace host {

// Sets up the fonts on a worker thread while the toolkit and the application start, instead of on the UI
// thread before the first frame: the process's font configuration first (host::platform), then, once the
// application object exists, the bundled fonts and the toolkit's list of fonts. The bundled folder joins the
// font configuration (host::platform::addFontDirectory), whose cache spares reading the files at every start;
// where it cannot, each file is registered with the toolkit. Either way the fonts are registered before the list
// is made, so the toolkit reads the system's fonts once. The application waits
// for `done()` (engine::Engine::waitForFonts) before it first lays out text; nothing on the UI thread may
// measure text before that.
// (Warming the toolkit's fallback-font lists for the bundled families here as well was measured: the UI thread
// then builds the same engines, and the first frame came no earlier.)
class FontSetup {
public:
    FontSetup();  // starts the worker with the font configuration
    ~FontSetup(); // waits for the worker
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    // The application object exists: the worker registers the font files (.ttf, .otf) of `directory`. Called
    // once; an empty or missing directory registers nothing.
    void registerBundledFonts(const QString& directory);

    std::shared_future<void> done() const { return _done; }
    // Waits for the worker to end (at once when it has); the worker then registers nothing more.
    void wait();

private:
    std::promise<QString> _directory;
    bool _directoryGiven = false;
    std::shared_future<void> _done;
    std::unique_ptr<QThread> _worker;
};

} // namespace host
