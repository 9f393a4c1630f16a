#include "features/live_classroom/ui/board_painter.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

// Coordinates far outside the board cannot change what shows on it, but astronomic ones would overflow the
// rasteriser's fixed-point arithmetic: they are held within a few board sizes of it.
constexpr double kCoordinateLimit = 8;

double held(double fraction) {
    return std::clamp(fraction, -kCoordinateLimit, 1 + kCoordinateLimit);
}

} // namespace

QColor BoardPainter::inkColor(const BoardStroke& stroke) {
    return stroke.erase ? QColor(Qt::white) : stroke.color();
}

double BoardPainter::lineWidth(const BoardStroke& stroke) {
    // A stroke made here or read from the channel is within the range already; this holds for any other.
    const double width = std::isfinite(stroke.width)
                             ? std::clamp(stroke.width, BoardStroke::kMinWidth, BoardStroke::kMaxWidth)
                             : BoardStroke::kMinWidth;
    return stroke.erase ? width * kEraseWidthFactor : width;
}

void BoardPainter::drawStroke(QPainter& painter, QSizeF size, const BoardStroke& stroke) {
    const qsizetype count = pointCount(stroke);
    for (qsizetype from = 0; from < count; from += kPointsPerPiece)
        drawStrokePart(painter, size, stroke, from, from + kPointsPerPiece);
}

void BoardPainter::drawStrokePart(QPainter& painter, QSizeF size, const BoardStroke& stroke, qsizetype from,
                                  qsizetype to) {
    const QList<double>& points = stroke.points;
    to = std::min(to, pointCount(stroke));
    from = std::max<qsizetype>(from, 0);
    if (from >= to)
        return;
    const double w = size.width();
    const double h = size.height();
    const auto point = [&](qsizetype i) { return QPointF(held(points[2 * i]) * w, held(points[2 * i + 1]) * h); };
    const QColor ink = inkColor(stroke);
    const double width = lineWidth(stroke);
    // Bands with flat ends: the rasteriser fills each as one quadrilateral.
    QPen band(ink, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(band);
    painter.setBrush(Qt::NoBrush);
    QPointF previous = point(std::max<qsizetype>(from - 1, 0));
    for (qsizetype i = std::max<qsizetype>(from, 1); i < to; ++i) {
        const QPointF next = point(i);
        if (next != previous)
            painter.drawLine(previous, next);
        previous = next;
    }
    // The round caps and joins: a dot as wide as the line at every point, which also shows a lone point.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const double radius = width / 2;
    QPointF last(qQNaN(), qQNaN());
    for (qsizetype i = from; i < to; ++i) {
        const QPointF centre = point(i);
        if (centre == last)
            continue; // the same dot again (a tap is sent as one point twice)
        painter.drawEllipse(centre, radius, radius);
        last = centre;
    }
    painter.setBrush(Qt::NoBrush);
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
    const double margin = lineWidth(stroke) / 2 + 2;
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
