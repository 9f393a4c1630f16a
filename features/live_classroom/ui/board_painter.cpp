#include "features/live_classroom/ui/board_painter.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace {

// Coordinates far outside the board cannot change what shows on it, but astronomic ones would overflow the
// rasteriser's fixed-point arithmetic: they are held within a few board sizes of it.
constexpr double kCoordinateLimit = 8;

double held(double fraction) {
    return std::clamp(fraction, -kCoordinateLimit, 1 + kCoordinateLimit);
}

// A line wider than this covers the whole board from any point allowed above, so wider lines look the same.
double heldWidth(double width, QSizeF size) {
    const double limit = 4 * (kCoordinateLimit + 1) * (size.width() + size.height());
    return std::clamp(width, 0.0, std::max(limit, 1.0));
}

} // namespace

QColor BoardPainter::inkColor(const BoardStroke& stroke) {
    return stroke.erase ? QColor(Qt::white) : stroke.color();
}

double BoardPainter::lineWidth(const BoardStroke& stroke) {
    return stroke.erase ? stroke.width * kEraseWidthFactor : stroke.width;
}

void BoardPainter::drawStroke(QPainter& painter, QSizeF size, const BoardStroke& stroke) {
    const QList<double>& points = stroke.points;
    const qsizetype count = points.size() / 2;
    if (count < 1)
        return;
    const double w = size.width();
    const double h = size.height();
    QPolygonF line;
    line.reserve(std::max<qsizetype>(count, 2));
    line << QPointF(held(points[0]) * w, held(points[1]) * h);
    // A zero-length segment draws nothing in Qt's stroker, so a point reached without moving (a lone point, or
    // a tap sent as the same point twice) is nudged a hundredth of a pixel: its round caps make the dot.
    bool moved = false;
    for (qsizetype i = 1; i < count; ++i) {
        const QPointF next(held(points[2 * i]) * w, held(points[2 * i + 1]) * h);
        moved = moved || next != line.last();
        line << next;
    }
    if (!moved)
        line << line.last() + QPointF(0.01, 0);
    // A polyline is stroked as the path through its points, without building one.
    painter.setPen(
        QPen(inkColor(stroke), heldWidth(lineWidth(stroke), size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
}

QRectF BoardPainter::strokeBounds(QSizeF size, const BoardStroke& stroke) {
    const QList<double>& points = stroke.points;
    const qsizetype count = points.size() / 2;
    if (count < 1)
        return {};
    double left = held(points[0]), right = left, top = held(points[1]), bottom = top;
    for (qsizetype i = 1; i < count; ++i) {
        left = std::min(left, held(points[2 * i]));
        right = std::max(right, held(points[2 * i]));
        top = std::min(top, held(points[2 * i + 1]));
        bottom = std::max(bottom, held(points[2 * i + 1]));
    }
    const double margin = heldWidth(lineWidth(stroke), size) / 2 + 2;
    return QRectF(QPointF(left * size.width(), top * size.height()),
                  QPointF(right * size.width(), bottom * size.height()))
        .adjusted(-margin, -margin, margin, margin);
}

void BoardPainter::paint(QPainter& painter, QSizeF size, const StrokeList& strokes, const BoardStroke* inProgress) {
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const BoardStroke& stroke : strokes)
        drawStroke(painter, size, stroke);
    if (inProgress)
        drawStroke(painter, size, *inProgress);
}
