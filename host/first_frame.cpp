#include "host/first_frame.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace host {

double millisecondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which sits in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields[19].toDouble(); // field 22: starttime
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (now.tv_sec + now.tv_nsec / 1e9 - startTicks / ticksPerSecond) * 1000.0;
}

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void watchFirstFrame(engine::Engine& engine, QWidget& window) {
    const QString screenshot = qEnvironmentVariable("QUORVANE_SCREENSHOT");
    const bool report = qEnvironmentVariableIntValue("QUORVANE_FIRST_FRAME_REPORT") == 1;
    const bool exitAfter = qEnvironmentVariableIntValue("QUORVANE_EXIT_AFTER_FIRST_FRAME") == 1;
    if (screenshot.isEmpty() && !report && !exitAfter)
        return;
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
        if (exitAfter)
            QTimer::singleShot(0, &window, &QWidget::close);
    });
}

} // namespace host
