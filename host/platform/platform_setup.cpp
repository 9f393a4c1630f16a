#include "host/platform/platform_setup.h"

namespace host::platform {

#ifndef Q_OS_WIN
void prepareProcess() {}
void applyTitleBarTheme(QWidget*) {}
void releaseProcess() {}
#endif

} // namespace host::platform
