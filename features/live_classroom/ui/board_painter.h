#pragma once

#include "features/live_classroom/models/stroke_list.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The whiteboard's picture. Coordinates of a stroke are fractions of the board: a stroke drawn on a board of
// size W × H lands at (x·W, y·H); line widths are absolute. A board is white; an eraser is a white pen three
// times as wide as its stroke's width. Strokes are drawn in order, so a later one covers an earlier one.
namespace BoardPainter {

// The pen an eraser draws with, and the line width a stroke is drawn with: its width held within the tools'
// range (BoardStroke::kMinWidth to kMaxWidth), three times that when it erases. No line is wider than
// kMaxLineWidth.
inline constexpr double kEraseWidthFactor = 3;
inline constexpr double kMaxLineWidth = BoardStroke::kMaxWidth * kEraseWidthFactor;
QColor inkColor(const BoardStroke& stroke);
double lineWidth(const BoardStroke& stroke);

// Draws one stroke on a board of `size` whose top-left corner is the painter's origin. Fewer than two numbers
// draw nothing; a lone point draws a round dot as wide as the line.
//
// A stroke is drawn as what its round caps and joins make of it: a dot at every point and a band as wide as the
// line between each point and the next. Each piece costs what its own pixels cost, whatever the stroke's shape;
// stroking the whole line as one outline costs with the number of times it crosses itself, and a zigzag of a
// few hundred points across the board took seconds.
//
// A whole stroke is drawn as its pieces of kPointsPerPiece points in turn, so that a board drawing a long stroke a
// piece at a time (BoardCanvas) ends with exactly the same pixels.
inline constexpr qsizetype kPointsPerPiece = 32;
void drawStroke(QPainter& painter, QSizeF size, const BoardStroke& stroke);
// Part of a stroke: the dots of points `from` to `to` − 1 and the bands that end at them. Drawing [0, a) and
// then [a, n) draws the whole stroke of n points, so a large stroke can be drawn a piece at a time.
void drawStrokePart(QPainter& painter, QSizeF size, const BoardStroke& stroke, qsizetype from, qsizetype to);
// The points of `stroke` (half its numbers).
inline qsizetype pointCount(const BoardStroke& stroke) {
    return stroke.points.size() / 2;
}

// Where drawing `stroke` may change pixels, in the board's coordinates.
QRectF strokeBounds(QSizeF size, const BoardStroke& stroke);

// The whole picture, drawn from scratch: the white ground, every stroke in order, then `inProgress` (a stroke
// with the pen's current settings) when it is given.
void paint(QPainter& painter, QSizeF size, const StrokeList& strokes, const BoardStroke* inProgress = nullptr);

} // namespace BoardPainter
