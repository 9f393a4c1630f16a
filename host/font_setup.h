#pragma once

#include <QString>
#include <functional>
#include <future>
#include <memory>

class QObject;
class QThread;

namespace host {

// Sets up the fonts on a worker thread while the toolkit and the application start, instead of on the UI
// thread before the first frame, in two stages:
// - Before the first frame, the process's font configuration holds the system's rules and the bundled fonts
//   alone (host::platform::FontConfiguration), and the toolkit lists them. The first page draws only the
//   application's own texts, which the bundled fonts cover; without the few hundred system fonts, listing the
//   fonts and every font match that sets up a face cost a fraction.
// - After the first frame (`addSystemFonts`), a worker builds the configuration with the system's fonts as well
//   (they draw the scripts the bundle lacks); the UI thread makes it current and has the toolkit drop its list;
//   the worker lists the fonts anew; then every widget is told its font changed, so that text laid out before
//   (a name in a script the bundle lacks) is laid out again with its fallback font.
// Where the bundled folder cannot join a font configuration, each file is registered with the toolkit beside
// the system's fonts, in one stage. Either way the fonts are registered before the list is made, so the toolkit
// reads each list once. The application waits for `done()` (engine::Engine::waitForFonts) before it first lays
// out text; nothing on the UI thread may measure text before that.
// (Warming the toolkit's fallback-font lists for the bundled families here as well was measured: the UI thread
// then builds the same engines, and the first frame came no earlier.)
class FontSetup {
public:
    FontSetup();  // starts the worker with the font configuration's rules
    ~FontSetup(); // waits for the workers
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    // The application object exists: the worker registers the font files (.ttf, .otf) of `directory`. Called
    // once; an empty or missing directory registers nothing.
    void registerBundledFonts(const QString& directory);

    std::shared_future<void> done() const { return _done; }

    // UI thread, once the first frame is out: the system's fonts join (see above). Does nothing when they are in
    // already, or when the set-up ended without fonts. `finished` (may be empty) runs on the UI thread once every
    // widget has been told.
    void addSystemFonts(std::function<void()> finished = {});

    // Waits for the workers to end (at once when they have); the fonts change no more after it.
    void wait();

private:
    struct Stage;
    struct Handoff;
    std::promise<QString> _directory;
    bool _directoryGiven = false;
    std::shared_future<void> _done;
    std::shared_ptr<Stage> _stage; // what the first worker set up, read once it is done
    std::unique_ptr<QThread> _worker;
    std::unique_ptr<QThread> _later; // builds the full configuration, then lists the fonts anew
    std::shared_ptr<Handoff> _handoff;
    std::unique_ptr<QObject> _context; // UI-thread calls from the later worker; none once it is gone
    bool _laterAsked = false;
};

} // namespace host
