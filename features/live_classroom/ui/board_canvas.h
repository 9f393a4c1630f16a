#pragma once

#include "features/live_classroom/models/stroke_list.h"
#include "features/live_classroom/ui/board_painter.h"

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

// The shared whiteboard: a white 4:3 board, as wide as the widget allows and centred in it, showing the class's
// strokes and, when drawing is allowed, taking pen input (mouse, touch or tablet) over the board.
//
// The finished strokes are kept drawn in an image of the board's size and device pixel ratio: a frame copies
// that image and draws only the stroke in progress over it. A stroke added at the end of the list is drawn onto
// the image as it comes (constant time however full the board is), several added at once from the next turn on;
// any other change of the list, a resize or another pixel ratio redraws the image, starting at the next frame and
// spread over turns of the event loop, each drawing strokes for at most the rebuild budget, so that a board of
// thousands of strokes never stalls the UI. A stroke is drawn a piece of kPointsPerLook points at a time, so one
// long stroke (a peer may send BoardStroke::kMaxPoints points of the widest line) is spread over turns as well.
// Meanwhile a resized board shows its previous picture scaled, with the strokes received since drawn over it, and
// a replaced list (a snapshot) shows the strokes drawn so far. Strokes received during the redraw join it in
// order; the picture it ends with is the one drawn from scratch. The stroke in progress is kept in an image of its
// own that each pointer event adds one segment to.
class BoardCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double kAspectRatio = 4.0 / 3.0;

    explicit BoardCanvas(QWidget* parent = nullptr);

    // The strokes to show, oldest first. A list that starts with the strokes shown now (recognised by the first
    // and the last of them) and adds some at the end has only those drawn; any other list is drawn from scratch.
    void setStrokes(const StrokeList& strokes);
    const StrokeList& strokes() const { return _strokes; }

    // Whether the board takes pen input. Taking it away mid-stroke ends the stroke.
    void setDrawingAllowed(bool allowed);
    bool drawingAllowed() const { return _drawingAllowed; }

    // The pen the next points are drawn with.
    void setPen(const QString& hexColor, double width, bool erase);

    // The points of the stroke in progress, flat (x, y, …) as fractions of the board; empty between strokes. A
    // stroke that reaches BoardStroke::kMaxPoints is finished there and the pen goes on with a new one from its
    // last point, so no stroke made here is refused by the boards it is sent to.
    const QList<double>& pointsInProgress() const { return _points; }

    // Where the board lies in the widget.
    QRect boardRect() const;
    // Rounds the board's corners (0: square, the default); what lies outside them is not painted.
    void setCornerRadius(qreal radius);

    // The time one turn of the event loop may spend redrawing the image of finished strokes. At least one stroke
    // is drawn per turn, so 0 draws one stroke a turn (and, while a new image is made white first, one band).
    static constexpr std::chrono::microseconds kDefaultRebuildBudget{4000};
    // How many points of a stroke are drawn between two looks at the clock: at most a few milliseconds of the
    // widest line zigzagging across the board.
    static constexpr qsizetype kPointsPerLook = BoardPainter::kPointsPerPiece;
    // How much of the picture is made white between two looks at the clock.
    static constexpr qsizetype kWhiteBandBytes = 256 * 1024;
    void setRebuildBudget(std::chrono::microseconds budget) { _budget = budget; }

    // How often the image of finished strokes has been started from scratch (for tests and the benchmark).
    int cacheRebuilds() const { return _rebuilds; }
    // Whether that image is being redrawn, and how many strokes it holds so far.
    bool rebuilding() const { return _rebuilding; }
    qsizetype strokesOnPicture() const { return _cacheDrawn; }
    // Whether that image holds every stroke at the board's current size, so a frame is a copy of it.
    bool pictureReady() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A stroke has been finished: "{micros}-{n}" as its id, the pen's settings, its points (a tap's point twice).
    void strokeFinished(const BoardStroke& stroke);
    // A redraw of the image of finished strokes begun at a frame or spread over turns has drawn every stroke.
    void rebuildFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    // Pointer positions are widget coordinates.
    void _begin(QPointF position);
    void _add(QPointF position);
    void _finish();
    BoardStroke _strokeInProgress() const;
    bool _cacheFits() const;
    void _startRebuild();
    bool _drawSlice(qint64 spentNs = 0);
    void _continueRebuild();
    void _updateBoardArea(QRectF boardArea);
    void _drawInk();

    StrokeList _strokes;
    bool _drawingAllowed = false;
    QString _penColor = QStringLiteral("#000000");
    double _penWidth = 4;
    bool _penErase = false;

    QList<double> _points;
    bool _penDown = false;
    int _counter = 0;

    QImage _cache;              // the finished strokes on white, at the board's size × the device pixel ratio
    int _cacheWhiteRows = 0;    // the first rows of `_cache` made white for the current redraw
    qsizetype _cacheDrawn = 0;  // the first strokes of `_strokes` that are on `_cache`
    qsizetype _cachePoints = 0; // the first points of the stroke after them that are on `_cache`
    bool _cacheStale = true;    // the list was replaced since `_cache` was started
    bool _rebuilding = false;   // `_cache` is being redrawn a slice per turn
    QImage _previous;           // while redrawing after a resize: the last whole picture, shown scaled
    qsizetype _previousDrawn = 0;
    QTimer _slices;
    std::chrono::microseconds _budget = kDefaultRebuildBudget;
    qreal _cornerRadius = 0;
    int _rebuilds = 0;
    QImage _ink;             // the stroke in progress on a clear ground, drawn segment by segment
    qsizetype _inkDrawn = 0; // points of the stroke in progress already on `_ink`
    QRect _inkDirty;         // the pixels of `_ink` drawn on since it was last cleared
};
