#pragma once

class QString;
class QWidget;

// What the host does differently per operating system. On Windows: attach to the parent's console (or open
// one under a debugger), initialise COM single-threaded, follow the system's dark title bar and the
// per-monitor DPI messages. Elsewhere these are no-ops.
namespace host::platform {

void prepareProcess();
// On Linux, the process's font configuration: the system's without the web (WOFF) copies of installed fonts.
// Runs on a worker thread (host::FontSetup) before the toolkit first lists fonts; elsewhere a no-op.
void prepareFontConfiguration();
// Adds the font files of `directory` to the process's font configuration, before the toolkit first lists fonts,
// so that the toolkit lists them with the system's. On Linux, fontconfig keeps what it learnt of the folder's files
// in its cache (in the user's cache folder), so later starts read no font file to list them. False where the
// platform has no such configuration, or the folder cannot be added: the caller registers the files one by one.
bool addFontDirectory(const QString& directory);
void applyTitleBarTheme(QWidget* window);
void releaseProcess();

} // namespace host::platform
