#pragma once

// Measures how long the UI thread's event loop is kept from running: a precise timer ticks every few
// milliseconds, and the longest gap between two ticks beyond the period is the longest stall. A window whose loop
// stalls longer than a frame or two drops frames and input; hostile-input tests assert on it.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <unistd.h>

class StallMeter {
public:
    static constexpr std::chrono::milliseconds kPeriod{2};

    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(kPeriod);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _tick(); });
    }

    void start() {
        _longest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    void stop() { _timer.stop(); }

    // The longest time the loop did not run, in milliseconds, since start().
    qint64 longestStallMs() const { return _longest; }

    // The process's resident memory in MiB (Linux), to see that hostile input does not grow it without bound.
    static double residentMiB() {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() < 2)
            return 0;
        return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }

private:
    void _tick() {
        const qint64 now = _clock.elapsed();
        const qint64 gap = now - _last - kPeriod.count();
        if (gap > _longest)
            _longest = gap;
        _last = now;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};
