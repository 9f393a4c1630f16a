#pragma once

#include <memory>

class QString;
class QWidget;

// What the host does differently per operating system. On Windows: attach to the parent's console (or open
// one under a debugger), join a single-threaded COM apartment, and colour the title bar from the system's
// light or dark app mode, again whenever that changes. The Win32 calls themselves are in platform/windows/,
// free of Qt. Qt 6 already makes the process per-monitor DPI aware (v2) and, on a DPI change, moves and resizes
// the window to the rectangle Windows suggests, with the non-client area scaled by the system; the host relies
// on that rather than handling the messages itself. The window's icon is the executable's icon resource
// (assets/windows/quorvane.rc), which Qt's window class takes by its name IDI_ICON1. Elsewhere these are no-ops.
namespace host::platform {

void prepareProcess();
// On Linux, a font configuration for the process: the system's rules with the font files of the bundled folder,
// and either those alone or the system's fonts as well. The system's web copies
// (WOFF, WOFF2) of installed fonts and its copies of the bundled families are always left out. Fontconfig keeps what
// it learnt of the bundled folder's files in its cache (in the user's cache folder), so later starts read no font
// file to list them. Built on any thread; made current only while nothing lays out text (on the font worker before
// the toolkit first lists fonts, on the UI thread once the toolkit has dropped its list).
class FontConfiguration {
public:
    enum class Fonts { bundledOnly, bundledAndSystem };
    // Which of the system's rules: all of them, or those that decide how a font is drawn. The second leaves out
    // the files that map families onto one another and onto the generic names (by fontconfig's numbering of its
    // configuration folder: 30 to 49 and 60 to 69) and those that add font folders (00 to 09); a configuration
    // that holds only the bundled fonts has no other family to map to, and every rule it holds is weighed at
    // every font match. Kept: rendering (10 to 29), the user's and the machine's own files (50 to 59), the
    // selection, scan and synthesis rules (70 to 99), and any file outside the numbering. Where the system's
    // configuration is not laid out that way, or FONTCONFIG_FILE names one of the user's, all are read.
    enum class Rules { all, rendering };

    // The system's rules, read from its configuration files: the costly part, which needs no fonts yet. Null
    // where the platform has no such configuration.
    static FontConfiguration load(Rules rules = Rules::all);
    // Then, once: the fonts. False when `bundledDirectory` is given and none of its fonts could be added (the
    // caller then registers the files one by one), or when the system's fonts are asked for over the rendering
    // rules alone. An empty `bundledDirectory` adds the system's fonts alone.
    bool addFonts(const QString& bundledDirectory, Fonts fonts);
    // Both in one, over the rules the fonts need; null when either fails.
    static FontConfiguration build(const QString& bundledDirectory, Fonts fonts);

    FontConfiguration() = default;
    explicit operator bool() const { return _config != nullptr; }
    // The process's configuration from now on, once its fonts are added; the toolkit reads it the next time it
    // lists fonts.
    void makeCurrent() const;

private:
    FontConfiguration(void* config, Rules rules); // owns `config` (an FcConfig); null stays null

    std::shared_ptr<void> _config;
    Rules _rules = Rules::all;
    bool _fontsAdded = false;
};

void applyTitleBarTheme(QWidget* window);
void releaseProcess();

} // namespace host::platform
