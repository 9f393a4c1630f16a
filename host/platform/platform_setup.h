#pragma once

class QWidget;

// What the host does differently per operating system. On Windows: attach to the parent's console (or open
// one under a debugger), initialise COM single-threaded, follow the system's dark title bar and the
// per-monitor DPI messages. On Linux, before the toolkit starts: a font configuration without the web (WOFF)
// copies of installed fonts. Elsewhere these are no-ops.
namespace host::platform {

void prepareProcess();
void applyTitleBarTheme(QWidget* window);
void releaseProcess();

} // namespace host::platform
