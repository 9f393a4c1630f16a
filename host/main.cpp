// quorvane: opens the window, starts the engine, registers the native plug-ins, loads data/app.so and runs
// the message loop until the window closes.

#include "engine/engine.h"
#include "host/app_loader.h"
#include "host/command_line.h"
#include "host/first_frame.h"
#include "host/font_setup.h"
#include "host/host_window.h"
#include "host/platform/platform_setup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScopeGuard>
#include <QTimer>
#include <chrono>
#include <cstdio>

#if defined(Q_OS_WIN)
#include "host/platform/windows/win_process.h"
#endif

namespace {
// Should the first frame never be reported, the system's fonts join after this.
constexpr std::chrono::milliseconds kSystemFontsLimit{2000};
} // namespace

int main(int argc, char** argv) {
    host::platform::prepareProcess();
    // The fonts are set up on a worker thread meanwhile; the application waits for them before its first text.
    host::FontSetup fonts;
#if defined(Q_OS_WIN)
    // The UTF-16 command line: argv holds the arguments in the ANSI code page, which loses what it cannot encode.
    const auto arguments = host::entryPointArguments(host::windows::commandLine());
#else
    // Taken before QApplication removes the toolkit's own options.
    const auto arguments = host::entryPointArguments(argc, argv);
#endif

    QApplication application(argc, argv);
    // The worker uses the application object, so it is done before that object goes, whichever way main ends.
    const auto fontsDone = qScopeGuard([&fonts] { fonts.wait(); });
    const QDir data(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
#if !defined(Q_OS_WIN)
    // On Windows the window class takes the executable's icon resource.
    QApplication::setWindowIcon(QIcon(data.filePath(QStringLiteral("icons/quorvane.png"))));
#endif
    fonts.registerBundledFonts(data.filePath(QStringLiteral("fonts")));
    engine::Engine engine(
        {data.filePath(QStringLiteral("assets")), data.filePath(QStringLiteral("app.so")), arguments});
    engine.setFontPreparation(fonts.done());

    int status = 0;
    {
        host::HostWindow window(engine);
        host::registerPlugins(engine);
        host::watchFirstFrame(engine, window);
        // The first frame draws with the bundled fonts alone; the system's join once it is out, or after a while
        // when no frame comes (a window that starts hidden).
        engine.whenFramePresented([&fonts] { fonts.addSystemFonts(); });
        QTimer::singleShot(kSystemFontsLimit, &window, [&fonts] { fonts.addSystemFonts(); });

        host::AppLoader loader;
        if (!loader.start(engine, engine.project().applicationLibrary)) {
            std::fprintf(stderr, "quorvane: %s\n", qPrintable(loader.error()));
            engine.shutdown();
            loader.unload();
            return 1;
        }
        status = QApplication::exec();
        // The application frees what it created while its code is still loaded.
        engine.shutdown();
        window.hide();
    }
    host::platform::releaseProcess();
    return status;
}
