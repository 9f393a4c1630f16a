#include "host/platform/platform_setup.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <fontconfig/fontconfig.h>
#endif

namespace host::platform {

#if defined(Q_OS_LINUX)
namespace {

// Font packages install web copies (WOFF, WOFF2) beside the plain files, under the same family names; Material
// Icons does. Qt may pick such a copy over the bundled font, and FreeType then decompresses the whole file
// (Brotli for WOFF2) before the first icon is drawn. The system's own copies of the families the application
// bundles (Inter, Noto Sans Devanagari, Material Icons) are left out too: the bundled files stand for them, and
// every font the configuration holds is a candidate that each font match weighs. The process's font
// configuration is the system's without these; the toolkit finds it in place when it first lists fonts.
void leaveOutCompressedFontCopies() {
    static constexpr char kRules[] = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>"
                                     "<glob>*.woff</glob><glob>*.woff2</glob>"
                                     "<glob>/usr/share/fonts/*/Inter*</glob>"
                                     "<glob>/usr/share/fonts/*/NotoSansDevanagari*</glob>"
                                     "<glob>/usr/share/fonts/*/MaterialIcons*</glob>"
                                     "</rejectfont></selectfont></fontconfig>";
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRules), FcFalse) &&
        FcConfigBuildFonts(config))
        FcConfigSetCurrent(config); // takes a reference of its own
    FcConfigDestroy(config);
}

} // namespace
#endif

void prepareFontConfiguration() {
#if defined(Q_OS_LINUX)
    leaveOutCompressedFontCopies();
#endif
}

bool addFontDirectory(const QString& directory) {
#if defined(Q_OS_LINUX)
    const QByteArray path = QFile::encodeName(directory);
    return FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(path.constData())) == FcTrue;
#else
    Q_UNUSED(directory);
    return false;
#endif
}

#ifndef Q_OS_WIN
void prepareProcess() {}
void applyTitleBarTheme(QWidget*) {}
void releaseProcess() {}
#endif

} // namespace host::platform
