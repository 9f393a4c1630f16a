// The whiteboard under load: boards of 500, 5,000 and 50,000 strokes of 50 points on a 1280 × 960 board.
// For each: the time of a full frame and of one more received stroke, on BoardCanvas (the finished strokes kept in
// a picture) and on a naive painter that draws every stroke each frame. Medians of repeated runs.

#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/board_painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("whiteboard (%dx%d board, strokes of %d points, medians)\n", kBoard.width(), kBoard.height(), kPoints);
    std::printf("  %8s  %14s  %14s  %14s  %16s  %16s\n", "strokes", "naive frame", "canvas frame", "canvas rebuild",
                "naive +1 stroke", "canvas +1 stroke");
    std::fflush(stdout);
    bool met = true;
    for (const int count : {500, 5000, 50000}) {
        QRandomGenerator random(20261215);
        QList<BoardStroke> strokes;
        strokes.reserve(count + 64);
        for (int i = 0; i < count; ++i)
            strokes << randomStroke(random, i);
        QImage frame(kBoard, QImage::Format_ARGB32_Premultiplied);
        const int slowRuns = count >= 50000 ? 3 : 7;

        // The naive painter draws everything each frame, a received stroke included.
        const double naiveFrame = medianMs(slowRuns, [&] {
            QPainter painter(&frame);
            BoardPainter::paint(painter, kBoard, strokes);
        });

        BoardCanvas canvas;
        canvas.resize(kBoard);
        canvas.setStrokes(strokes);
        const double rebuild = medianMs(1, [&] { canvas.render(&frame); });
        const double canvasFrame = medianMs(21, [&] { canvas.render(&frame); });
        // One more stroke arriving: appended to the class's list, handed to the canvas, drawn.
        const double received = medianMs(21, [&] {
            strokes << randomStroke(random, int(strokes.size()));
            canvas.setStrokes(strokes);
            canvas.render(&frame, QPoint(), QRegion(canvas.rect()), QWidget::RenderFlags());
        });
        const double receivedApply = medianMs(21, [&] {
            strokes << randomStroke(random, int(strokes.size()));
            canvas.setStrokes(strokes);
        });
        const double naiveReceived = naiveFrame;
        std::printf("  %8d  %11.2f ms  %11.2f ms  %11.2f ms  %13.2f ms  %8.3f ms apply, %.2f ms with the frame\n",
                    count, naiveFrame, canvasFrame, rebuild, naiveReceived, receivedApply, received);
        if (canvas.cacheRebuilds() != 1) {
            std::printf("  the kept picture was redrawn %d times\n", canvas.cacheRebuilds());
            met = false;
        }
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
    std::printf("  targets: canvas frame under 8 ms, one received stroke under 1 ms at every size: %s\n",
                met ? "met" : "NOT met");
    return 0;
}
