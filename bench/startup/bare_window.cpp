// A bare Qt Widgets window: the yardstick for quorvane's time to first frame and memory.

#include "host/process_stats.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Reports once, on the first paint, then closes itself, which ends the program as its last window.
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        // Later repaints must not report again.
        if (_painted)
            return;
        _painted = true;
        // Postponed to the event loop, so the figures are taken after this paint has returned, not
        // in the middle of it.
        QTimer::singleShot(0, this, [this] {
            std::printf("first-frame ms=%.1f rss_kb=%ld\n", host::millisecondsSinceProcessStart(),
                        host::residentKilobytes());
            std::fflush(stdout);
            close();
        });
    }

private:
    bool _painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return QApplication::exec();
}
