#include "host/platform/platform_setup.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <fontconfig/fontconfig.h>
#endif

#if defined(Q_OS_WIN)
#include "host/platform/windows/win_process.h"
#include "host/platform/windows/win_title_bar.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <utility>
#endif

namespace host::platform {

#if defined(Q_OS_LINUX)
namespace {

// Font packages install web copies (WOFF, WOFF2) beside the plain files, under the same family names; Material
// Icons does. Qt may pick such a copy over the bundled font, and FreeType then decompresses the whole file
// (Brotli for WOFF2) before the first icon is drawn. The system's own copies of the families the application
// bundles (Inter, Noto Sans Devanagari, Material Icons) are left out too: the bundled files stand for them, and
// every font the configuration holds is a candidate that each font match weighs.
constexpr char kLeaveOutCopies[] = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>"
                                   "<glob>*.woff</glob><glob>*.woff2</glob>"
                                   "<glob>/usr/share/fonts/*/Inter*</glob>"
                                   "<glob>/usr/share/fonts/*/NotoSansDevanagari*</glob>"
                                   "<glob>/usr/share/fonts/*/MaterialIcons*</glob>"
                                   "</rejectfont></selectfont></fontconfig>";

// Only the fonts of `directory`: every other file is rejected, those of the folder accepted (an accepted file
// wins over a rejected one). A glob's only wildcards are * and ?, which match themselves as well.
QByteArray bundledOnlyRules(const QByteArray& directory) {
    const QByteArray folder = QString::fromUtf8(directory).toHtmlEscaped().toUtf8();
    return "<?xml version=\"1.0\"?><fontconfig><selectfont><acceptfont><glob>" + folder +
           "/*</glob></acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>";
}

bool parse(FcConfig* config, const QByteArray& rules) {
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.constData()), FcFalse);
}

// The rules of the configuration folder that the rendering set keeps, by the folder's numbering: 00-09 add font
// folders, 30-49 and 60-69 map families; the rest decide how fonts are drawn, or are the user's and the machine's.
bool drawingRule(const QString& file) {
    bool numbered = false;
    const int number = file.left(2).toInt(&numbered);
    if (!numbered || file.size() < 3 || file.at(2) != QLatin1Char('-'))
        return true;
    return !(number < 10 || (number >= 30 && number < 50) || (number >= 60 && number < 70));
}

// The system's rules that decide how fonts are drawn, with the user's cache folders (where fontconfig keeps what
// it learnt of the bundled folder). Nothing when the configuration folder cannot be found or the user names a
// configuration file of their own.
QByteArray renderingRules(FcConfig* config) {
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        return {};
    FcChar8* folder = FcConfigGetFilename(config, reinterpret_cast<const FcChar8*>("conf.d"));
    if (!folder)
        return {};
    const QDir rules(QFile::decodeName(reinterpret_cast<const char*>(folder)));
    FcStrFree(folder);
    if (!rules.exists())
        return {};
    QByteArray document = "<?xml version=\"1.0\"?><fontconfig>"
                          "<cachedir prefix=\"xdg\">fontconfig</cachedir><cachedir>~/.fontconfig</cachedir>";
    for (const QString& file : rules.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name)) {
        if (drawingRule(file))
            document +=
                "<include ignore_missing=\"yes\">" + rules.filePath(file).toHtmlEscaped().toUtf8() + "</include>";
    }
    return document + "</fontconfig>";
}

int applicationFontCount(FcConfig* config) {
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    return fonts ? fonts->nfont : 0;
}

} // namespace

FontConfiguration::FontConfiguration(void* config, Rules rules)
    : _config(config,
              [](void* c) {
                  if (c)
                      FcConfigDestroy(static_cast<FcConfig*>(c));
              })
    , _rules(rules) {}

FontConfiguration FontConfiguration::load(Rules rules) {
    if (rules == Rules::rendering) {
        const FontConfiguration drawing(FcConfigCreate(), Rules::rendering);
        auto* config = static_cast<FcConfig*>(drawing._config.get());
        const QByteArray document = config ? renderingRules(config) : QByteArray();
        if (!document.isEmpty())
            return parse(config, document) && parse(config, kLeaveOutCopies) ? drawing : FontConfiguration();
    }
    const FontConfiguration whole(FcInitLoadConfig(), Rules::all);
    auto* config = static_cast<FcConfig*>(whole._config.get());
    return config && parse(config, kLeaveOutCopies) ? whole : FontConfiguration();
}

bool FontConfiguration::addFonts(const QString& bundledDirectory, Fonts fonts) {
    auto* config = static_cast<FcConfig*>(_config.get());
    if (!config || _fontsAdded || (fonts == Fonts::bundledAndSystem && _rules == Rules::rendering))
        return false;
    _fontsAdded = true;
    // Fontconfig names the folder's files by its absolute path without "." or ".." parts; so does the glob.
    const QByteArray directory = bundledDirectory.isEmpty()
                                     ? QByteArray()
                                     : QFile::encodeName(QDir::cleanPath(QDir(bundledDirectory).absolutePath()));
    if (fonts == Fonts::bundledOnly && !directory.isEmpty() && !parse(config, bundledOnlyRules(directory)))
        return false;
    if (!FcConfigBuildFonts(config))
        return false;
    return directory.isEmpty() ||
           (FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(directory.constData())) &&
            applicationFontCount(config) > 0);
}

FontConfiguration FontConfiguration::build(const QString& bundledDirectory, Fonts fonts) {
    FontConfiguration configuration = load(fonts == Fonts::bundledOnly ? Rules::rendering : Rules::all);
    return configuration.addFonts(bundledDirectory, fonts) ? configuration : FontConfiguration();
}

void FontConfiguration::makeCurrent() const {
    if (_config && _fontsAdded)
        FcConfigSetCurrent(static_cast<FcConfig*>(_config.get())); // takes a reference of its own
}

#else

FontConfiguration FontConfiguration::load(Rules) {
    return {};
}

bool FontConfiguration::addFonts(const QString&, Fonts) {
    return false;
}

void FontConfiguration::makeCurrent() const {}

#endif

#if defined(Q_OS_WIN)
namespace {

bool gInApartment = false;

// Recolours the followed windows' title bars when Windows says the theme may have changed. Installed on the
// application the first time a window is followed; it lives as long as the process.
class TitleBarThemeFollower : public QAbstractNativeEventFilter {
public:
    void follow(QWidget* window) {
        _windows.removeAll(nullptr);
        if (!_windows.contains(window))
            _windows.append(window);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" && windows::isThemeChangeMessage(message)) {
            for (const QPointer<QWidget>& window : std::as_const(_windows))
                if (window)
                    windows::applyTitleBarTheme(reinterpret_cast<void*>(window->winId()));
        }
        return false; // the toolkit handles the message as well
    }

private:
    QList<QPointer<QWidget>> _windows;
};

} // namespace

void prepareProcess() {
    windows::attachConsole();
    gInApartment = windows::enterComApartment();
}

void applyTitleBarTheme(QWidget* window) {
    static TitleBarThemeFollower* follower = nullptr;
    if (!follower && QCoreApplication::instance()) {
        follower = new TitleBarThemeFollower; // lives as long as the process
        QCoreApplication::instance()->installNativeEventFilter(follower);
    }
    if (follower)
        follower->follow(window);
    // winId() makes the native window now, while it is still hidden: dark from the first frame.
    windows::applyTitleBarTheme(reinterpret_cast<void*>(window->winId()));
}

void releaseProcess() {
    if (gInApartment)
        windows::leaveComApartment();
    gInApartment = false;
}
#else
void prepareProcess() {}
void applyTitleBarTheme(QWidget*) {}
void releaseProcess() {}
#endif

} // namespace host::platform
