#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/plain_tooltip.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/board_painter.h"
#include "features/live_classroom/ui/live_classroom_controls.h"
#include "features/live_classroom/ui/pdf_board_view.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/support/page_test.h"
#include "tests/support/pdf_samples.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTest>
#include <QTextDocument>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// A stroke from JSON written with single quotes.
BoardStroke stroke(const char* json) {
    return BoardStroke::fromJson(QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object());
}

// What the canvas shows, in the board's own coordinates, as it shows it now.
QImage shownPicture(BoardCanvas& canvas) {
    return canvas.grab(canvas.boardRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// How long a redraw may take at most: it ends in well under a second, but under the sanitizers on a loaded
// machine a turn can be many times slower. The waits return as soon as it has ended.
constexpr int kRedrawWait = 30000;

// What the canvas shows once it has finished redrawing its picture.
QImage boardPicture(BoardCanvas& canvas) {
    QImage picture = shownPicture(canvas);
    if (!canvas.rebuilding())
        return picture;
    if (!QTest::qWaitFor([&canvas] { return !canvas.rebuilding(); }, kRedrawWait))
        qWarning("the board's picture was still being redrawn");
    return shownPicture(canvas);
}

// Runs turns of the event loop, one at a time, until `done` or a bound.
bool turnUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 10000 && !done(); ++turn)
        QCoreApplication::processEvents();
    return done();
}

// Long strokes in four colours crossing one another, every fifth erasing: their order shows in the picture.
QList<BoardStroke> crossingStrokes(int count, int salt = 0) {
    static const char* const colours[] = {"#000000", "#D32F2F", "#1565C0", "#2E7D32"};
    QList<BoardStroke> strokes;
    for (int i = 0; i < count; ++i) {
        BoardStroke s;
        s.id = QString::number(salt) + u'-' + QString::number(i);
        s.hexColor = QString::fromLatin1(colours[(i + salt) % 4]);
        s.width = 3 + (i * 7 + salt) % 9;
        s.erase = i % 5 == 4;
        const double t = ((i * 37 + salt * 11) % 100) / 100.0;
        s.points = {t, 0.05, 1 - t, 0.95, 0.5 * t, 0.5, 0.95, 1 - t};
        strokes << s;
    }
    return strokes;
}

QImage paintedFromScratch(QSize size, const QList<BoardStroke>& strokes) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    BoardPainter::paint(painter, size, strokes);
    return image;
}

// The costliest stroke a peer may send: the most points, the widest line (an eraser of the widest pen), each
// segment crossing the whole board and all the others.
BoardStroke worstStroke(const QString& colour = QStringLiteral("#1565C0"), bool erase = false) {
    BoardStroke s;
    s.id = QStringLiteral("worst");
    s.hexColor = colour;
    s.width = BoardStroke::kMaxWidth;
    s.erase = erase;
    for (qsizetype i = 0; i < BoardStroke::kMaxPoints; ++i) {
        const double angle = double(i) * 2.4;
        s.points << 0.5 + 0.5 * std::cos(angle) << 0.5 + 0.5 * std::sin(angle);
    }
    return s;
}

// A canvas of a 400 × 300 board, shown, taking input with a red pen of width 10.
struct DrawingCanvas {
    BoardCanvas canvas;
    QSignalSpy finished{&canvas, &BoardCanvas::strokeFinished};
    DrawingCanvas() {
        canvas.resize(400, 300);
        canvas.setDrawingAllowed(true);
        canvas.setPen(QStringLiteral("#FF0000"), 10, false);
        canvas.show();
    }
    BoardStroke last() const { return finished.last().first().value<BoardStroke>(); }
};

void sendTablet(QWidget* widget, QEvent::Type type, QPointF position) {
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), position, widget->mapToGlobal(position), 0.5, 0,
                       0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, buttons);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestBoardCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tapDrawsADotAndSendsThePointTwice() {
        DrawingCanvas d;
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(100, 150));
        // While the button is down the lone point already shows as a dot as wide as the pen.
        QCOMPARE(d.canvas.pointsInProgress(), (QList<double>{0.25, 0.5}));
        QImage down = boardPicture(d.canvas);
        QCOMPARE(down.pixel(100, 150), kRed);
        QCOMPARE(down.pixel(103, 150), kRed);
        QCOMPARE(down.pixel(108, 150), kWhite);
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(100, 150));

        QCOMPARE(d.finished.size(), 1);
        const BoardStroke sent = d.last();
        QCOMPARE(sent.points, (QList<double>{0.25, 0.5, 0.25, 0.5}));
        QCOMPARE(sent.hexColor, QStringLiteral("#FF0000"));
        QCOMPARE(sent.width, 10.0);
        QVERIFY(!sent.erase);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{16}-0$")).match(sent.id).hasMatch());
        QVERIFY(d.canvas.pointsInProgress().isEmpty());

        // Nothing is left drawn by the pen: the board shows what the class holds.
        QCOMPARE(boardPicture(d.canvas).pixel(100, 150), kWhite);
        d.canvas.setStrokes({sent});
        const QImage after = boardPicture(d.canvas);
        QCOMPARE(after.pixel(100, 150), kRed);
        QCOMPARE(after.pixel(96, 150), kRed);
        QCOMPARE(after.pixel(107, 150), kWhite);

        QTest::mouseClick(&d.canvas, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(d.last().id.endsWith(QLatin1String("-1")));
    }

    void panLeavingTheBoardStaysOnItsEdge() {
        DrawingCanvas d;
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mouseMove(&d.canvas, QPoint(300, 150));
        QTest::mouseMove(&d.canvas, QPoint(520, -40));
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(520, -40));
        QCOMPARE(d.finished.size(), 1);
        QCOMPARE(d.last().points, (QList<double>{0.5, 0.5, 0.75, 0.5, 1.0, 0.0}));
        d.canvas.setStrokes({d.last()});
        const QImage picture = boardPicture(d.canvas);
        QCOMPARE(picture.pixel(250, 150), kRed);
        QCOMPARE(picture.pixel(399, 1), kRed);
    }

    void tabletDrawsLikeTheMouse() {
        DrawingCanvas d;
        sendTablet(&d.canvas, QEvent::TabletPress, QPointF(40, 30));
        sendTablet(&d.canvas, QEvent::TabletMove, QPointF(80, 60));
        QCOMPARE(boardPicture(d.canvas).pixel(60, 45), kRed);
        sendTablet(&d.canvas, QEvent::TabletRelease, QPointF(80, 60));
        QCOMPARE(d.finished.size(), 1);
        QCOMPARE(d.last().points, (QList<double>{0.1, 0.1, 0.2, 0.2}));
    }

    // The stroke in progress is drawn a segment at a time; a change of pen redraws all of it.
    void strokeInProgressFollowsThePen() {
        DrawingCanvas d;
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(40, 40));
        for (int x = 60; x <= 360; x += 20) {
            QTest::mouseMove(&d.canvas, QPoint(x, 40));
            QCOMPARE(boardPicture(d.canvas).pixel(x - 10, 40), kRed);
        }
        d.canvas.setPen(QStringLiteral("#0000FF"), 10, false);
        const QImage blue = boardPicture(d.canvas);
        QCOMPARE(blue.pixel(50, 40), qRgb(0, 0, 255));
        QCOMPARE(blue.pixel(350, 40), qRgb(0, 0, 255));
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(360, 40));
        QCOMPARE(d.last().hexColor, QStringLiteral("#0000FF"));
        QCOMPARE(d.last().points.size(), 34);
    }

    // The stroke in progress is kept in an image from stroke to stroke: each starts clear of the one before, and a
    // thinner pen taken up midway leaves nothing of the thicker one.
    void eachStrokeStartsOnClearInk() {
        DrawingCanvas d;
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(&d.canvas, QPoint(360, 40));
        QCOMPARE(boardPicture(d.canvas).pixel(200, 44), kRed);
        d.canvas.setPen(QStringLiteral("#FF0000"), 2, false);
        const QImage thin = boardPicture(d.canvas);
        QCOMPARE(thin.pixel(200, 40), kRed);
        QCOMPARE(thin.pixel(200, 44), kWhite);
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(360, 40));

        // Not handed back by the class: the next stroke shows alone.
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(40, 200));
        QTest::mouseMove(&d.canvas, QPoint(360, 200));
        const QImage second = boardPicture(d.canvas);
        QCOMPARE(second.pixel(200, 200), kRed);
        QCOMPARE(second.pixel(200, 40), kWhite);
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(360, 200));
    }

    void viewerTakesNoInput() {
        DrawingCanvas d;
        d.canvas.setDrawingAllowed(false);
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(&d.canvas, QPoint(150, 150));
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(150, 150));
        sendTablet(&d.canvas, QEvent::TabletPress, QPointF(40, 30));
        sendTablet(&d.canvas, QEvent::TabletRelease, QPointF(40, 30));
        QVERIFY(d.canvas.pointsInProgress().isEmpty());
        QCOMPARE(d.finished.size(), 0);
        QCOMPARE(boardPicture(d.canvas).pixel(100, 100), kWhite);
    }

    // Received strokes on a 400 × 300 board; `at` is probed, then `beside` (a point next to the line).
    void drawsReceivedStrokes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QPoint>("beside");
        QTest::addColumn<QRgb>("besideColour");

        QTest::newRow("eight-digit colour is opaque red")
            << QByteArray("{'color':'#80FF0000','width':8,'points':[0,0.5,1,0.5]}") << QPoint(200, 150) << kRed
            << QPoint(200, 158) << kWhite;
        QTest::newRow("colour word is black") << QByteArray("{'color':'red','width':8,'points':[0,0.5,1,0.5]}")
                                              << QPoint(200, 150) << kBlack << QPoint(200, 158) << kWhite;
        // Width 4 when absent: a row 1 px from the middle is inked, 3 px away is not.
        QTest::newRow("no width is 4 wide")
            << QByteArray("{'points':[0,0.5,1,0.5]}") << QPoint(200, 151) << kBlack << QPoint(200, 153) << kWhite;
        QTest::newRow("lone point is a dot") << QByteArray("{'width':12,'points':[0.5,0.5]}") << QPoint(204, 150)
                                             << kBlack << QPoint(209, 150) << kWhite;
        QTest::newRow("one number draws nothing")
            << QByteArray("{'width':12,'points':[0.5]}") << QPoint(0, 0) << kWhite << QPoint(200, 150) << kWhite;
        QTest::newRow("empty draws nothing")
            << QByteArray("{'width':12,'points':[]}") << QPoint(0, 0) << kWhite << QPoint(200, 150) << kWhite;
        QTest::newRow("far outside the board") << QByteArray("{'width':10,'points':[0.5,0.5,1e300,0.5]}")
                                               << QPoint(300, 150) << kBlack << QPoint(300, 160) << kWhite;
    }
    void drawsReceivedStrokes() {
        QFETCH(QByteArray, json);
        QFETCH(QPoint, at);
        QFETCH(QPoint, beside);
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.setStrokes({stroke(json.constData())});
        const QImage picture = boardPicture(canvas);
        QTEST(picture.pixel(at), "colour");
        QTEST(picture.pixel(beside), "besideColour");
    }

    // An eraser of width 6 paints white 18 wide over what lies under it.
    void eraserPaintsWhiteThreeTimesAsWide() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.setStrokes({stroke("{'color':'#000000','width':40,'points':[0,0.5,1,0.5]}"),
                           stroke("{'color':'#FF0000','width':6,'erase':true,'points':[0.5,0,0.5,1]}")});
        const QImage picture = boardPicture(canvas);
        QCOMPARE(picture.pixel(200, 150), kWhite);
        QCOMPARE(picture.pixel(192, 150), kWhite);
        QCOMPARE(picture.pixel(208, 150), kWhite);
        QCOMPARE(picture.pixel(188, 150), kBlack);
        QCOMPARE(picture.pixel(212, 150), kBlack);
    }

    // Rounded corners leave the board's corners unpainted; the rest of the picture is unchanged.
    void roundedCornersClipTheBoard() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.setStrokes({stroke("{'color':'#000000','width':40,'points':[0,0,1,0]}")});
        QCOMPARE(boardPicture(canvas).pixel(1, 1), kBlack);
        canvas.setCornerRadius(20);
        const QImage picture = boardPicture(canvas);
        QVERIFY(picture.pixel(1, 1) != kBlack);
        QCOMPARE(picture.pixel(200, 5), kBlack);
        QCOMPARE(picture.pixel(200, 150), kWhite);
    }

    // The board keeps 4:3 inside any widget, centred; the same strokes give the same picture scaled, with line
    // widths unchanged in absolute units.
    void samePictureOnTwoSizes() {
        const QList<BoardStroke> strokes{stroke("{'color':'#FF0000','width':6,'points':[0.1,0.2,0.9,0.2]}"),
                                         stroke("{'color':'#0000FF','width':6,'points':[0.5,0.1,0.5,0.9]}")};
        BoardCanvas small;
        small.resize(200, 300);
        BoardCanvas large;
        large.resize(1000, 600);
        QCOMPARE(small.boardRect(), QRect(0, 75, 200, 150));
        QCOMPARE(large.boardRect(), QRect(100, 0, 800, 600));
        small.setStrokes(strokes);
        large.setStrokes(strokes);
        keepPicture(&large, u"board_canvas"_s);
        const QImage a = boardPicture(small);
        const QImage b = boardPicture(large);
        for (const QPointF f : {QPointF(0.3, 0.2), QPointF(0.5, 0.5), QPointF(0.5, 0.2), QPointF(0.8, 0.8)}) {
            const QPoint pa(qRound(f.x() * 200), qRound(f.y() * 150));
            const QPoint pb(qRound(f.x() * 800), qRound(f.y() * 600));
            QCOMPARE(a.pixel(pa), b.pixel(pb));
        }
        // 3 px above the red line's middle is still red on both boards, 5 px is white on both.
        QCOMPARE(a.pixel(60, 28), kRed);
        QCOMPARE(b.pixel(240, 118), kRed);
        QCOMPARE(a.pixel(60, 25), kWhite);
        QCOMPARE(b.pixel(240, 115), kWhite);
    }

    // The canvas keeps the class's strokes without copying them: a board of many thousands of strokes would take
    // a long turn to copy, at a snapshot or at the next stroke.
    void theCanvasSharesTheClassStrokes() {
        StrokeList strokes;
        for (qsizetype i = 0; i < StrokeList::blockSize + 5; ++i) {
            BoardStroke s = stroke("{'color':'#206040','width':5,'points':[0.1,0.1,0.9,0.9]}");
            s.id = QString::number(i);
            strokes.append(s);
        }
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.setStrokes(strokes);
        QCOMPARE(&canvas.strokes().at(0), &strokes.at(0));
        strokes.append(stroke("{'color':'#D32F2F','width':5,'points':[0.1,0.9,0.9,0.1]}"));
        QCOMPARE(canvas.strokes().size(), StrokeList::blockSize + 5);
        canvas.setStrokes(strokes);
        QCOMPARE(&canvas.strokes().at(0), &strokes.at(0));
        QCOMPARE(canvas.strokes().last().hexColor, QStringLiteral("#D32F2F"));
    }

    // Strokes added at the end are drawn onto the kept image: the picture is the one drawn from scratch, and the
    // image is not redrawn until the list changes otherwise or the board's size does.
    void addedStrokesAreDrawnOntoTheKeptPicture() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QList<BoardStroke> strokes;
        for (int i = 0; i < 20; ++i) {
            BoardStroke s = stroke("{'color':'#206040','width':5}");
            s.id = QString::number(i);
            s.erase = i % 7 == 6;
            s.points = {0.05 * i, 0.1, 0.9 - 0.03 * i, 0.9, 0.5, 0.05 * i};
            strokes << s;
            canvas.setStrokes(strokes);
            canvas.repaint();
        }
        QCOMPARE(canvas.cacheRebuilds(), 1);
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, strokes));

        strokes.removeFirst();
        canvas.setStrokes(strokes);
        canvas.setStrokes(strokes);
        canvas.repaint();
        QCOMPARE(canvas.cacheRebuilds(), 2);
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, strokes));

        canvas.setStrokes({});
        canvas.repaint();
        QCOMPARE(canvas.cacheRebuilds(), 3);
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, {}));

        canvas.setStrokes(strokes);
        canvas.resize(480, 360);
        canvas.repaint();
        QCOMPARE(canvas.cacheRebuilds(), 4);
        QCOMPARE(boardPicture(canvas), paintedFromScratch({480, 360}, strokes));
    }

    // A large board is redrawn a slice per turn of the event loop (here one stroke a turn). Meanwhile the board
    // shows the strokes drawn so far; whatever happens midway, the picture it ends with is the one drawn from
    // scratch of the list it then holds, at its size then.
    void redrawSpreadOverTurnsEndsWithTheWholePicture_data() {
        QTest::addColumn<QString>("midway");
        for (const char* midway : {"nothing", "a stroke received", "a resize", "a resize, then a stroke", "a clear",
                                   "a clear, then a snapshot", "a snapshot"})
            QTest::newRow(midway) << QString::fromLatin1(midway);
    }
    void redrawSpreadOverTurnsEndsWithTheWholePicture() {
        QFETCH(QString, midway);
        BoardCanvas canvas;
        canvas.setRebuildBudget(0us);
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QSignalSpy finished(&canvas, &BoardCanvas::rebuildFinished);
        QList<BoardStroke> strokes = crossingStrokes(60);
        canvas.setStrokes(strokes);
        QVERIFY(turnUntil([&] { return canvas.strokesOnPicture() >= 20; }));
        QVERIFY(canvas.rebuilding());
        const qsizetype drawn = canvas.strokesOnPicture();
        QVERIFY(drawn < strokes.size());
        QCOMPARE(shownPicture(canvas), paintedFromScratch({400, 300}, strokes.mid(0, drawn)));
        if (midway == QLatin1String("nothing"))
            keepPicture(&canvas, u"board_canvas_redrawing"_s);

        const auto receive = [&] {
            BoardStroke late = crossingStrokes(1, 7).first();
            late.hexColor = QStringLiteral("#FF0000");
            late.width = 14;
            strokes << late;
            canvas.setStrokes(strokes);
        };
        if (midway == QLatin1String("a stroke received")) {
            receive();
        } else if (midway.startsWith(QLatin1String("a resize"))) {
            canvas.resize(480, 360);
            if (midway.endsWith(QLatin1String("stroke"))) {
                // Started again at the new size.
                QVERIFY(turnUntil([&] { return canvas.cacheRebuilds() == 2 && canvas.strokesOnPicture() >= 5; }));
                QVERIFY(canvas.rebuilding());
                receive();
            }
        } else if (midway.startsWith(QLatin1String("a clear"))) {
            strokes.clear();
            canvas.setStrokes(strokes);
            if (midway.endsWith(QLatin1String("snapshot"))) {
                QCOMPARE(shownPicture(canvas), paintedFromScratch({400, 300}, {}));
                strokes = crossingStrokes(40, 3);
                canvas.setStrokes(strokes);
            }
        } else if (midway == QLatin1String("a snapshot")) {
            strokes = crossingStrokes(50, 1);
            canvas.setStrokes(strokes);
        }
        QVERIFY(QTest::qWaitFor([&] { return !canvas.rebuilding(); }, kRedrawWait));
        QVERIFY(!finished.isEmpty());
        QCOMPARE(canvas.strokesOnPicture(), strokes.size());
        QCOMPARE(shownPicture(canvas), paintedFromScratch(canvas.boardRect().size(), strokes));
        // Drawn whole, it takes received strokes at once again.
        receive();
        QVERIFY(!canvas.rebuilding());
        QCOMPARE(shownPicture(canvas), paintedFromScratch(canvas.boardRect().size(), strokes));
    }

    // One received stroke of the most points and the widest line is drawn a piece per turn: no turn draws more
    // than kPointsPerLook of its points (here the budget lets each turn draw one piece), and the picture it ends
    // with is the stroke drawn whole. A stroke received meanwhile follows it.
    void worstStrokeIsSpreadOverTurns_data() {
        QTest::addColumn<bool>("erase");
        QTest::newRow("pen") << false;
        QTest::newRow("eraser over ink") << true;
    }
    void worstStrokeIsSpreadOverTurns() {
        QFETCH(bool, erase);
        BoardCanvas canvas;
        canvas.setRebuildBudget(0us);
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QList<BoardStroke> strokes{stroke("{'color':'#000000','width':16,'points':[0,0.5,1,0.5]}")};
        canvas.setStrokes(strokes);
        QVERIFY(turnUntil([&] { return canvas.pictureReady(); }));

        strokes << worstStroke(QStringLiteral("#1565C0"), erase);
        canvas.setStrokes(strokes);
        // The turn that brought it drew one piece.
        QVERIFY(canvas.rebuilding());
        QCOMPARE(canvas.strokesOnPicture(), 1);
        int turns = 0;
        bool late = false;
        while (canvas.rebuilding() && turns < 10000) {
            QCoreApplication::processEvents();
            ++turns;
            if (!late && turns == 10) {
                strokes << stroke("{'color':'#FF0000','width':10,'points':[0.1,0.1,0.9,0.9]}");
                canvas.setStrokes(strokes);
                late = true;
            }
        }
        QVERIFY(!canvas.rebuilding());
        QVERIFY2(turns >= BoardStroke::kMaxPoints / BoardCanvas::kPointsPerLook - 1,
                 qPrintable(QString::number(turns)));
        QCOMPARE(canvas.cacheRebuilds(), 1);
        QCOMPARE(canvas.strokesOnPicture(), strokes.size());
        QCOMPARE(shownPicture(canvas), paintedFromScratch({400, 300}, strokes));
    }

    // A full board drops its oldest strokes as new ones come: the canvas keeps its picture (the dropped strokes
    // stay on it) and draws only the new stroke, without a redraw; a redraw for another reason (a resize) then
    // shows the list it holds.
    void fullBoardDrawsOnlyTheNewStrokes() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // Strokes without points cost nothing to draw; the first one is a dot that the cap will drop.
        StrokeList board;
        board.append(stroke("{'id':'first','color':'#FF0000','width':16,'points':[0.1,0.1]}"));
        for (qsizetype i = 1; i < StrokeList::maxStrokes; ++i)
            board.append(BoardStroke{QString::number(i), QStringLiteral("#000000"), 4, false, {}});
        canvas.setStrokes(board);
        QVERIFY(QTest::qWaitFor([&] { return canvas.pictureReady(); }, kRedrawWait));
        QCOMPARE(canvas.cacheRebuilds(), 1);
        QCOMPARE(shownPicture(canvas).pixel(40, 30), kRed);

        board.append(stroke("{'id':'new','color':'#000000','width':8,'points':[0,0.5,1,0.5]}"));
        QCOMPARE(board.dropped(), StrokeList::blockSize);
        canvas.setStrokes(board);
        QVERIFY(canvas.pictureReady());
        QCOMPARE(canvas.cacheRebuilds(), 1);
        QCOMPARE(canvas.strokesOnPicture(), board.size());
        QImage picture = shownPicture(canvas);
        QCOMPARE(picture.pixel(200, 150), kBlack);
        QCOMPARE(picture.pixel(40, 30), kRed);

        // Several at once after the drop, and then one: still no redraw.
        board.append(stroke("{'id':'n2','color':'#000000','width':8,'points':[0.5,0,0.5,1]}"));
        board.append(stroke("{'id':'n3','color':'#000000','width':8,'points':[0.25,0,0.25,1]}"));
        canvas.setStrokes(board);
        QVERIFY(turnUntil([&] { return canvas.pictureReady(); }));
        QCOMPARE(canvas.cacheRebuilds(), 1);
        picture = shownPicture(canvas);
        QCOMPARE(picture.pixel(200, 20), kBlack);
        QCOMPARE(picture.pixel(100, 20), kBlack);

        canvas.resize(480, 360);
        QVERIFY(QTest::qWaitFor([&] { return canvas.pictureReady(); }, kRedrawWait));
        QCOMPARE(canvas.cacheRebuilds(), 2);
        picture = shownPicture(canvas);
        QCOMPARE(picture.pixel(48, 36), kWhite);
        QCOMPARE(picture.pixel(240, 180), kBlack);
    }

    // A pen held down past the point cap finishes its stroke there and goes on with a new one from the same
    // point, so every stroke sent is one the other boards accept.
    void longPenStrokeIsSplitAtTheCap() {
        DrawingCanvas d;
        QTest::mousePress(&d.canvas, Qt::LeftButton, {}, QPoint(10, 10));
        const qsizetype moves = BoardStroke::kMaxPoints + 10;
        for (qsizetype i = 1; i <= moves; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(10 + double(i % 300), 10 + double(i % 7)),
                             d.canvas.mapToGlobal(QPointF(10 + double(i % 300), 10 + double(i % 7))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&d.canvas, &move);
        }
        QCOMPARE(d.finished.size(), 1);
        const BoardStroke first = d.last();
        QCOMPARE(first.points.size(), BoardStroke::maxPointNumbers);
        // The next stroke starts where the first ended.
        const QList<double>& next = d.canvas.pointsInProgress();
        QCOMPARE(next.mid(0, 2), first.points.mid(first.points.size() - 2));
        QTest::mouseRelease(&d.canvas, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(d.finished.size(), 2);
        QCOMPARE(d.last().points.size() / 2, moves + 1 - BoardStroke::kMaxPoints + 1);
        // Both read back whole, as a receiving board reads them.
        for (const QList<QVariant>& sent : d.finished)
            QCOMPARE(BoardStroke::fromJson(sent.first().value<BoardStroke>().toJson()).points,
                     sent.first().value<BoardStroke>().points);
    }

    // A name cut to a video tile's width has the whole name as its tooltip, shown exactly as written: a tooltip
    // that looks like markup is rich text to Qt, so what it shows is what the markup renders to.
    void cutNamesHavePlainTooltips_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold tag") << u"<b>Student</b> with a long name that does not fit"_s;
        QTest::newRow("image") << u"<img src='file:///etc/hostname'> a picture instead of a long name"_s;
        QTest::newRow("entity") << u"&lt;b&gt; and &amp; written out in a long name"_s;
        QTest::newRow("qt marker") << u"<qt>rich <i>by force</i> in a long student name"_s;
        QTest::newRow("arabic with markup") << u"<u>طالب</u> باسم طويل جداً لا يتسع في المربع"_s;
        QTest::newRow("plain") << u"A plain long student name that does not fit the tile"_s;
    }
    void cutNamesHavePlainTooltips() {
        QFETCH(QString, name);
        const auto shownAs = [](const QString& tooltip) {
            if (!Qt::mightBeRichText(tooltip))
                return tooltip;
            QTextDocument document;
            document.setHtml(tooltip);
            return document.toPlainText();
        };
        QCOMPARE(shownAs(plainToolTip(name)), name);
        QVERIFY(plainToolTip(QString()).isEmpty());

        VideoTile tile;
        tile.resize(96, 72);
        tile.show();
        tile.setContent(name, nullptr);
        auto* label = tile.findChild<QLabel*>(u"tileLabel"_s);
        QVERIFY(label);
        QVERIFY(label->text() != name); // cut
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(shownAs(label->toolTip()), name);
        // Wide enough, no tooltip.
        tile.resize(2000, 72);
        QCOMPARE(label->text(), name);
        QVERIFY(label->toolTip().isEmpty());
    }

    // Strokes onto an empty board all at once (a snapshot) are drawn from the next turn on, not within the call
    // that brings them: that turn has handled the message already.
    void snapshotOntoAnEmptyBoardStartsWithTheNextTurn() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QVERIFY(turnUntil([&] { return canvas.pictureReady(); }));
        const QList<BoardStroke> strokes = crossingStrokes(20);
        canvas.setStrokes(strokes);
        QCOMPARE(canvas.strokesOnPicture(), 0);
        QVERIFY(canvas.rebuilding());
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, strokes));
    }

    // A replaced list is redrawn over the picture in place, or into a new one when the board's size changed too;
    // either is made white a band at a time first. No frame of the redraw shows the strokes of the list replaced,
    // or anything but the new list's first strokes on white.
    void replacedListNeverShowsTheOldStrokes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("same size") << QSize(400, 300);
        QTest::newRow("new size") << QSize(480, 360);
    }
    void replacedListNeverShowsTheOldStrokes() {
        QFETCH(QSize, size);
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.setStrokes(crossingStrokes(30));
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, crossingStrokes(30)));

        canvas.setRebuildBudget(0us);
        const QList<BoardStroke> replacement = crossingStrokes(12, 5);
        canvas.setStrokes(replacement);
        canvas.resize(size);
        int frames = 0;
        bool whiteOnly = false;
        do {
            const QImage shown = shownPicture(canvas); // a frame may draw the next slice first
            const qsizetype drawn = canvas.strokesOnPicture();
            QCOMPARE(shown, paintedFromScratch(size, replacement.mid(0, drawn)));
            whiteOnly = whiteOnly || (canvas.rebuilding() && drawn == 0);
            QCoreApplication::processEvents();
        } while ((canvas.rebuilding() || canvas.strokesOnPicture() < replacement.size()) && ++frames < 1000);
        QVERIFY(whiteOnly); // the white came first, over more than one turn
        QCOMPARE(shownPicture(canvas), paintedFromScratch(size, replacement));
    }

    // While the picture is redrawn at a new size, the board shows the previous picture scaled, with strokes
    // received since drawn over it, rather than an empty board or one filling up.
    void resizedBoardShowsThePreviousPictureUntilRedrawn() {
        BoardCanvas canvas;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // Small strokes in the top-left corner, then a wide black line across the lower half, drawn last.
        QList<BoardStroke> strokes;
        for (int i = 0; i < 30; ++i)
            strokes << stroke("{'color':'#1565C0','width':3,'points':[0.05,0.05,0.2,0.2]}");
        strokes << stroke("{'color':'#000000','width':12,'points':[0,0.75,1,0.75]}");
        canvas.setStrokes(strokes);
        QCOMPARE(boardPicture(canvas), paintedFromScratch({400, 300}, strokes));

        canvas.setRebuildBudget(0us);
        canvas.resize(800, 600);
        QImage shown = shownPicture(canvas);
        QVERIFY(canvas.rebuilding());
        QCOMPARE(shown.pixel(400, 450), kBlack);
        strokes << stroke("{'color':'#FF0000','width':10,'points':[0.9,0,0.9,1]}");
        canvas.setStrokes(strokes);
        shown = shownPicture(canvas);
        QVERIFY(canvas.rebuilding());
        QCOMPARE(shown.pixel(720, 300), kRed);
        QCOMPARE(shown.pixel(400, 450), kBlack);
        keepPicture(&canvas, u"board_canvas_resized_redrawing"_s);
        QVERIFY(QTest::qWaitFor([&] { return !canvas.rebuilding(); }, kRedrawWait));
        QCOMPARE(shownPicture(canvas), paintedFromScratch({800, 600}, strokes));
    }

    void pdfStagePrecedence_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown"); // the object name of the widget on top
        QTest::addColumn<QString>("text");
        const QString none;
        const QString failed = QStringLiteral("تعذر تحميل الملف");
        QTest::newRow("loading wins") << true << true << failed << u"pdfBoardBusy"_s << none;
        QTest::newRow("placeholder") << false << false << none << u"pdfBoardText"_s << u"لا يوجد ملف"_s;
        QTest::newRow("error without bytes") << false << false << failed << u"pdfBoardText"_s << failed;
        QTest::newRow("shown document stays on error") << false << true << failed << u"pdfBoardPage"_s << none;
    }
    void pdfStagePrecedence() {
        QFETCH(bool, loading);
        QFETCH(bool, bytes);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        engine::Engine engine({});
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        PdfBoardView view(engine.methodChannel(engine::channels::pdf));
        QSignalSpy pageCount(&view, &PdfBoardView::pageCountChanged);
        view.resize(400, 300);
        view.show();
        view.setPlaceholder(QStringLiteral("لا يوجد ملف"));
        view.setPage(2);
        if (bytes)
            view.setBytes(samplePdf(3));
        if (!error.isEmpty())
            view.setErrorText(error);
        view.setLoading(loading);
        QCOMPARE(view.shownWidget()->objectName(), shown);
        if (!text.isEmpty()) {
            auto* label = view.findChild<QLabel*>(QStringLiteral("pdfBoardText"));
            QCOMPARE(label->text(), text);
            QCOMPARE(label->margin(), 24);
            QCOMPARE(label->palette().color(QPalette::WindowText),
                     error.isEmpty() ? QColor(255, 255, 255, 179) : QColor(0xFF, 0x52, 0x52));
        }
        if (bytes) {
            QVERIFY(pageCount.wait());
            QCOMPARE(pageCount.first().first().toInt(), 3);
            QTRY_COMPARE(view.pageView()->shownPage(), 2);
        }
    }
};

QTEST_MAIN(TestBoardCanvas)
#include "tst_board_canvas.moc"
