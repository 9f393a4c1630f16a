#pragma once

#include <memory>

class QString;
class QWidget;

// What the host does differently per operating system. On Windows: attach to the parent's console (or open
// one under a debugger), initialise COM single-threaded, follow the system's dark title bar and the
// per-monitor DPI messages. Elsewhere these are no-ops.
namespace host::platform {

void prepareProcess();
// On Linux, a font configuration for the process: the system's rules (rendering, substitutions, aliases) with the
// font files of the bundled folder, and either those alone or the system's fonts as well. The system's web copies
// (WOFF, WOFF2) of installed fonts and its copies of the bundled families are always left out. Fontconfig keeps what
// it learnt of the bundled folder's files in its cache (in the user's cache folder), so later starts read no font
// file to list them. Built on any thread; made current only while nothing lays out text (on the font worker before
// the toolkit first lists fonts, on the UI thread once the toolkit has dropped its list).
class FontConfiguration {
public:
    enum class Fonts { bundledOnly, bundledAndSystem };

    // The system's rules, read from its configuration files: the costly part, which needs no fonts yet. Null
    // where the platform has no such configuration.
    static FontConfiguration load();
    // Then, once: the fonts. False when `bundledDirectory` is given and none of its fonts could be added (the
    // caller then registers the files one by one). An empty `bundledDirectory` adds the system's fonts alone.
    bool addFonts(const QString& bundledDirectory, Fonts fonts);
    // Both in one; null when either fails.
    static FontConfiguration build(const QString& bundledDirectory, Fonts fonts);

    FontConfiguration() = default;
    explicit operator bool() const { return _config != nullptr; }
    // The process's configuration from now on, once its fonts are added; the toolkit reads it the next time it
    // lists fonts.
    void makeCurrent() const;

private:
    std::shared_ptr<void> _config;
    bool _fontsAdded = false;
};

void applyTitleBarTheme(QWidget* window);
void releaseProcess();

} // namespace host::platform
