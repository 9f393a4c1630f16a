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

// The pen an eraser draws with, and the line width a stroke is drawn with.
inline constexpr double kEraseWidthFactor = 3;
QColor inkColor(const BoardStroke& stroke);
double lineWidth(const BoardStroke& stroke);

// Draws one stroke on a board of `size` whose top-left corner is the painter's origin. Fewer than two numbers
// draw nothing; a lone point draws a round dot as wide as the line.
void drawStroke(QPainter& painter, QSizeF size, const BoardStroke& stroke);

// Where drawing `stroke` may change pixels, in the board's coordinates.
QRectF strokeBounds(QSizeF size, const BoardStroke& stroke);

// The whole picture, drawn from scratch: the white ground, every stroke in order, then `inProgress` (a stroke
// with the pen's current settings) when it is given.
void paint(QPainter& painter, QSizeF size, const StrokeList& strokes, const BoardStroke* inProgress = nullptr);

} // namespace BoardPainter
