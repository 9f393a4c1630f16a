/*
 * Measures the running process for start-up timing and memory. The age comes from the launcher's
 * clock reading if it gives a usable one, else from the system's own record; -1 stands for a value
 * that could not be had.
 */
#include "host/process_stats.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <chrono>

#if defined(Q_OS_WIN)
#include "host/platform/windows/win_process.h"
#else
#include <ctime>
#include <unistd.h>
#endif

namespace host {

namespace {

// From the launcher's clock reading, when it left one: the kernel's start time is only good to a clock tick.
double millisecondsSinceLaunch() {
    bool ok = false;
    const double launched = qEnvironmentVariable("QUORVANE_LAUNCH_TIME").toDouble(&ok);
    if (!ok || launched <= 0)
        return -1;
    const std::chrono::duration<double> now = std::chrono::system_clock::now().time_since_epoch();
    return (now.count() - launched) * 1000.0;
}

#if !defined(Q_OS_WIN)
double secondsOf(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
#endif

} // namespace

double millisecondsSinceProcessStart() {
    // A launch time later than the clock's present reading gives a negative result too, and falls
    // through to the system's record.
    if (const double ms = millisecondsSinceLaunch(); ms >= 0)
        return ms;
#if defined(Q_OS_WIN)
    return windows::millisecondsSinceCreation();
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which sits in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    // The list begins at field 3, the state, so index 19 is field 22.
    const double startTicks = fields[19].toDouble(); // field 22: starttime
    timespec now{};
    // The start ticks count from boot, suspended time included, so the present must be read from
    // the same clock.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (secondsOf(now) - startTicks / ticksPerSecond) * 1000.0;
#endif
}

long residentKilobytes() {
#if defined(Q_OS_WIN)
    return windows::workingSetKilobytes();
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
#endif
}

} // namespace host
