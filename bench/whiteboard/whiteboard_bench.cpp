// The whiteboard under load: boards of 500, 5,000 and 50,000 strokes of 50 points on a 1280 × 960 board.
// For each: the time of a full frame and of one more received stroke, on BoardCanvas (the finished strokes kept in
// a picture) and on a naive painter that draws every stroke each frame. Medians of repeated runs. Then the
// longest turn of the event loop while the canvas redraws its picture after a snapshot and after a resize (the
// redraw is spread over turns), measured by a zero-interval heartbeat timer. Last, the worst stroke a peer may send,
// received on a board of 5,000 strokes: the longest turn while it is drawn, against one frame (16 ms).

#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/board_painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr QSize kBoard(1280, 960);
constexpr int kPoints = 50;

// A pen stroke wandering from a random start; one in ten erases.
BoardStroke randomStroke(QRandomGenerator& random, int n) {
    static const QString colours[] = {QStringLiteral("#000000"), QStringLiteral("#D32F2F"), QStringLiteral("#1565C0"),
                                      QStringLiteral("#2E7D32")};
    BoardStroke stroke;
    stroke.id = QString::number(n);
    stroke.hexColor = colours[random.bounded(4)];
    stroke.width = 2 + random.bounded(6);
    stroke.erase = random.bounded(10) == 0;
    double x = random.generateDouble(), y = random.generateDouble();
    for (int i = 0; i < kPoints; ++i) {
        x = std::clamp(x + (random.generateDouble() - 0.5) * 0.02, 0.0, 1.0);
        y = std::clamp(y + (random.generateDouble() - 0.5) * 0.02, 0.0, 1.0);
        stroke.points << x << y;
    }
    return stroke;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Redraw {
    double longestTurnMs = 0;
    double totalMs = 0;
    int turns = 0;
    int slowTurns = 0;           // over 8 ms: on a loaded machine, mostly time the process was not running
    double longestTurnCpuMs = 0; // the longest turn in time this thread ran, which a loaded machine does not stretch
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Makes `change`, then runs the event loop until the canvas's picture holds every stroke at its size. The longest gap
// between two beats of a zero-interval timer is the longest the UI went without handling an event.
Redraw untilRedrawn(BoardCanvas& canvas, const std::function<void()>& change) {
    Redraw result;
    QElapsedTimer total;
    QElapsedTimer turn;
    QTimer beat;
    beat.setInterval(0);
    QEventLoop loop;
    double cpuAtTurn = threadCpuMs();
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        result.longestTurnCpuMs = std::max(result.longestTurnCpuMs, cpu - cpuAtTurn);
        cpuAtTurn = cpu;
        const double ms = turn.nsecsElapsed() / 1e6;
        result.longestTurnMs = std::max(result.longestTurnMs, ms);
        ++result.turns;
        result.slowTurns += ms > 8 ? 1 : 0;
        turn.restart();
        if (canvas.pictureReady())
            loop.quit();
    });
    total.start();
    turn.start();
    cpuAtTurn = threadCpuMs();
    change();
    beat.start();
    loop.exec();
    result.longestTurnMs = std::max(result.longestTurnMs, turn.nsecsElapsed() / 1e6);
    result.totalMs = total.nsecsElapsed() / 1e6;
    return result;
}

// The costliest strokes a peer may send, as the channel reads them: the most points, a width far over the
// tools' (held to the widest pen), erasing (three times as wide), every segment crossing the board.
struct WorstShape {
    const char* name;
    std::function<QPointF(int)> point; // the i-th point, as fractions of the board
};

BoardStroke worstStroke(const WorstShape& shape) {
    QJsonArray points;
    for (int i = 0; i < BoardStroke::kMaxPoints; ++i) {
        const QPointF p = shape.point(i);
        points.append(p.x());
        points.append(p.y());
    }
    QJsonObject json;
    json.insert(QStringLiteral("id"), QStringLiteral("worst"));
    json.insert(QStringLiteral("color"), QStringLiteral("#000000"));
    json.insert(QStringLiteral("width"), 1e9);
    json.insert(QStringLiteral("erase"), true);
    json.insert(QStringLiteral("points"), points);
    return BoardStroke::fromJson(json);
}

double loadAverage() {
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("whiteboard (%dx%d board, strokes of %d points, medians; load average %.2f)\n", kBoard.width(),
                kBoard.height(), kPoints, loadAverage());
    std::printf("  %8s  %14s  %14s  %14s  %16s  %16s\n", "strokes", "naive frame", "canvas frame", "canvas rebuild",
                "naive +1 stroke", "canvas +1 stroke");
    std::fflush(stdout);
    bool met = true;
    // The board sizes, 500, 5,000 and 50,000 strokes unless given as arguments.
    QList<int> counts{500, 5000, 50000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts << std::max(1, std::atoi(argv[i]));
    }
    for (const int count : counts) {
        QRandomGenerator random(20261215);
        StrokeList strokes; // as the class state holds them
        for (int i = 0; i < count; ++i)
            strokes.append(randomStroke(random, i));
        QImage frame(kBoard, QImage::Format_ARGB32_Premultiplied);
        const int slowRuns = count >= 50000 ? 3 : 7;

        // The naive painter draws everything each frame, a received stroke included.
        const double naiveFrame = medianMs(slowRuns, [&] {
            QPainter painter(&frame);
            BoardPainter::paint(painter, kBoard, strokes);
        });

        // As in the class page, the board is a widget inside a window; its size changes when the page's layout
        // does (the roster or the PDF stage opening), within a window that keeps its own. What a window's first
        // frame or its own resize costs (a new backing store) is the toolkit's, whatever it shows, so the window
        // is shown and painted once before anything is measured.
        QWidget window;
        window.resize(kBoard);
        BoardCanvas canvas(&window);
        canvas.resize(kBoard);
        window.show();
        untilRedrawn(canvas, [] {});
        const Redraw snapshot = untilRedrawn(canvas, [&] { canvas.setStrokes(strokes); });
        const double rebuild = snapshot.totalMs;
        const double canvasFrame = medianMs(21, [&] { canvas.render(&frame); });
        // One more stroke arriving: appended to the class's list, handed to the canvas, drawn.
        const double received = medianMs(21, [&] {
            strokes.append(randomStroke(random, int(strokes.size())));
            canvas.setStrokes(strokes);
            canvas.render(&frame, QPoint(), QRegion(canvas.rect()), QWidget::RenderFlags());
        });
        const double receivedApply = medianMs(21, [&] {
            strokes.append(randomStroke(random, int(strokes.size())));
            canvas.setStrokes(strokes);
        });
        const double naiveReceived = naiveFrame;
        std::printf("  %8d  %11.2f ms  %11.2f ms  %11.2f ms  %13.2f ms  %8.3f ms apply, %.2f ms with the frame\n",
                    count, naiveFrame, canvasFrame, rebuild, naiveReceived, receivedApply, received);
        // A window resize: the picture is redrawn at the new size, then at the old one again.
        const Redraw smaller = untilRedrawn(canvas, [&] { canvas.resize(1024, 768); });
        const Redraw resized = untilRedrawn(canvas, [&] { canvas.resize(kBoard); });
        std::printf("  %8s  redraw spread over turns: snapshot %.0f ms in all, longest turn %.2f ms (%.2f ms running; "
                    "%d of %d turns over 8 ms); resize %.0f ms and %.0f ms, longest turn %.2f ms (%.2f ms running; "
                    "%d of %d over 8 ms)\n",
                    "", snapshot.totalMs, snapshot.longestTurnMs, snapshot.longestTurnCpuMs, snapshot.slowTurns,
                    snapshot.turns, smaller.totalMs, resized.totalMs,
                    std::max(smaller.longestTurnMs, resized.longestTurnMs),
                    std::max(smaller.longestTurnCpuMs, resized.longestTurnCpuMs), smaller.slowTurns + resized.slowTurns,
                    smaller.turns + resized.turns);
        if (canvas.cacheRebuilds() != 3) {
            std::printf("  the kept picture was started %d times for one snapshot and two resizes\n",
                        canvas.cacheRebuilds());
            met = false;
        }
        const double longestTurn = std::max({snapshot.longestTurnMs, smaller.longestTurnMs, resized.longestTurnMs});
        met = met && longestTurn < 8;
        // The teacher drawing over that board: a stroke of 2,000 pointer moves, each followed by its frame.
        canvas.setDrawingAllowed(true);
        const auto mouse = [&canvas](QEvent::Type type, QPointF at) {
            QMouseEvent event(type, at, canvas.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &event);
        };
        mouse(QEvent::MouseButtonPress, QPointF(100, 100));
        std::vector<double> moves;
        QElapsedTimer clock;
        for (int i = 1; i <= 2000; ++i) {
            clock.start();
            mouse(QEvent::MouseMove, QPointF(100 + (i % 1000), 100 + i / 4.0));
            canvas.render(&frame);
            moves.push_back(clock.nsecsElapsed() / 1e6);
        }
        mouse(QEvent::MouseButtonRelease, QPointF(100, 600));
        const double lateMoves = *std::max_element(moves.end() - 100, moves.end());
        std::sort(moves.begin(), moves.end());
        std::printf("  %8s  pen: 2,000 moves with their frames, median %.2f ms, worst %.2f ms, worst of the last 100 "
                    "%.2f ms\n",
                    "", moves[moves.size() / 2], moves.back(), lateMoves);
        met = met && canvasFrame < 8 && receivedApply < 1;
        std::fflush(stdout);
    }
    std::printf("  targets: canvas frame under 8 ms, one received stroke under 1 ms, no turn of the event loop over "
                "8 ms while the picture is redrawn, at every size: %s (load average %.2f)\n",
                met ? "met" : "NOT met", loadAverage());

    // The worst stroke a peer may send, received on a board of 5,000 strokes: drawn onto the kept picture a piece
    // per turn, the longest turn (with its frame) must stay within one frame. "whole" is that stroke drawn in one
    // go, which the canvas never does.
    std::printf("worst received stroke (%lld points, width 1e9 held to %.0f, erasing: %.0f px lines)\n",
                static_cast<long long>(BoardStroke::kMaxPoints), BoardStroke::kMaxWidth, BoardPainter::kMaxLineWidth);
    const WorstShape shapes[] = {
        {"star across the board",
         [](int i) { return QPointF(0.5 + 0.5 * std::cos(i * 2.4), 0.5 + 0.5 * std::sin(i * 2.4)); }},
        {"corner to corner", [](int i) { return QPointF(i % 2, (i / 2) % 2); }},
        {"zigzag far outside", [](int i) { return QPointF(i % 2 ? 1e9 : -1e9, i % 4 < 2 ? -1e9 : 1e9); }},
        {"one diagonal over and over", [](int i) { return QPointF(i % 2, i % 2); }},
    };
    bool worstMet = true;
    for (const WorstShape& shape : shapes) {
        QRandomGenerator random(20261218);
        StrokeList strokes;
        for (int i = 0; i < 5000; ++i)
            strokes.append(randomStroke(random, i));
        QWidget window;
        window.resize(kBoard);
        BoardCanvas canvas(&window);
        canvas.resize(kBoard);
        window.show();
        untilRedrawn(canvas, [] {});
        untilRedrawn(canvas, [&] { canvas.setStrokes(strokes); });
        const BoardStroke worst = worstStroke(shape);
        const Redraw drawn = untilRedrawn(canvas, [&] {
            strokes.append(worst);
            canvas.setStrokes(strokes);
        });
        QImage frame(kBoard, QImage::Format_ARGB32_Premultiplied);
        const double whole = medianMs(3, [&] {
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            BoardPainter::drawStroke(painter, kBoard, worst);
        });
        const bool within = drawn.longestTurnCpuMs < 16 && drawn.longestTurnMs < 16;
        worstMet = worstMet && within;
        std::printf("  %-28s longest turn %.2f ms (%.2f ms running), %d turns, %.0f ms in all; whole in one go %.0f "
                    "ms: %s\n",
                    shape.name, drawn.longestTurnMs, drawn.longestTurnCpuMs, drawn.turns, drawn.totalMs, whole,
                    within ? "under a frame" : "OVER a frame");
        std::fflush(stdout);
    }
    std::printf("  target: the worst stroke a peer may send costs under one frame (16 ms) in any turn: %s (load "
                "average %.2f)\n",
                worstMet ? "met" : "NOT met", loadAverage());
    return 0;
}
