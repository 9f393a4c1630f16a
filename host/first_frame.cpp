/*
 * Reads three environment switches once and, if one is turned on, gives the engine a callback that
 * reports, captures and closes in that order, so the printed time excludes the grab.
 */
#include "host/first_frame.h"

#include "engine/engine.h"
#include "host/process_stats.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace host {

void watchFirstFrame(engine::Engine& engine, QWidget& window) {
    const QString screenshot = qEnvironmentVariable("QUORVANE_SCREENSHOT");
    const bool report = qEnvironmentVariableIntValue("QUORVANE_FIRST_FRAME_REPORT") == 1;
    const bool exitAfter = qEnvironmentVariableIntValue("QUORVANE_EXIT_AFTER_FIRST_FRAME") == 1;
    if (screenshot.isEmpty() && !report && !exitAfter)
        return;
    // The window is held by reference, so it must still exist when the engine calls this.
    engine.setFirstFrameCallback([&window, screenshot, report, exitAfter] {
        if (report) {
            std::printf("first-frame ms=%.1f rss_kb=%ld\n", millisecondsSinceProcessStart(), residentKilobytes());
            std::fflush(stdout);
        }
        if (!screenshot.isEmpty()) {
            if (window.grab().save(screenshot))
                std::printf("screenshot: %s\n", qPrintable(screenshot));
            else
                std::fprintf(stderr, "quorvane: cannot save the screenshot to %s\n", qPrintable(screenshot));
            std::fflush(stdout);
        }
        // Closes from a later event-loop turn, after this callback has returned.
        if (exitAfter)
            QTimer::singleShot(0, &window, &QWidget::close);
    });
}

} // namespace host
