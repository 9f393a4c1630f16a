#pragma once

class QWidget;

// What the host does differently per operating system. On Windows: attach to the parent's console (or open
// one under a debugger), initialise COM single-threaded, follow the system's dark title bar and the
// per-monitor DPI messages. Elsewhere these are no-ops.
namespace host::platform {

void prepareProcess();
// On Linux, the process's font configuration: the system's without the web (WOFF) copies of installed fonts.
// Runs on a worker thread (host::FontSetup) before the toolkit first lists fonts; elsewhere a no-op.
void prepareFontConfiguration();
void applyTitleBarTheme(QWidget* window);
void releaseProcess();

} // namespace host::platform
