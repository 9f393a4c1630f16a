#include "core/components/ui/radar_chart_widget.h"

#include "core/components/ui/bar_chart_widget.h"
#include "core/utils/bidi_text.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <numbers>

RadarChartWidget::RadarChartWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("radarChart"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RadarChartWidget::setScores(const Scores& scores) {
    _scores = scores;
    update();
}

void RadarChartWidget::paintEvent(QPaintEvent*) {
    if (_scores.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = std::min(width(), height()) / 2.0 - kInset;
    if (radius <= 0)
        return;
    const auto n = _scores.size();
    // Axis k points at k·2π/n − π/2: the first straight up, the rest clockwise (y grows downwards).
    const auto axis = [&](qsizetype k, qreal distance) {
        const qreal angle = k * 2 * std::numbers::pi / n - std::numbers::pi / 2;
        return centre + QPointF(std::cos(angle), std::sin(angle)) * distance;
    };

    // The grid in the thinnest line the device can draw, so that it stays sharp at every scale.
    QPen grid(kGridColour, 0);
    painter.setPen(grid);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= kRings; ++ring) {
        QPolygonF polygon;
        for (qsizetype k = 0; k < n; ++k)
            polygon << axis(k, radius * ring / kRings);
        painter.drawPolygon(polygon);
    }

    QPolygonF data;
    for (qsizetype k = 0; k < n; ++k)
        data << axis(k, charts::clampScore(_scores.at(k).second) / 100 * radius);
    QColor fill = kTeal;
    fill.setAlphaF(kFillOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(data);
    QPen outline(kTeal, kOutlineWidth);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(data);

    const QFont font = charts::textFont(this->font(), false);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(kTextColour);
    painter.setLayoutDirection(Qt::RightToLeft);
    // Labels are centred on their axes beyond the outer ring; those of axes pointing sideways start (or end)
    // there instead, so that a long label reads outwards rather than across the chart, cut short at the box.
    for (qsizetype k = 0; k < n; ++k) {
        QString label = _scores.at(k).first;
        label.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QPointF at = axis(k, radius + kLabelGap);
        const qreal sideways = (at.x() - centre.x()) / (radius + kLabelGap);
        qreal textWidth = metrics.horizontalAdvance(label) + 2;
        qreal left = at.x() - textWidth / 2;
        if (sideways > kSidewaysLabel)
            left = std::max(left, at.x() - kLabelInset);
        else if (sideways < -kSidewaysLabel)
            left = std::min(left, at.x() + kLabelInset - textWidth);
        const qreal right = std::min<qreal>(left + textWidth, width());
        left = std::max<qreal>(left, 0);
        if (right - left < textWidth) {
            textWidth = right - left;
            label = metrics.elidedText(label, Qt::ElideRight, textWidth);
        }
        // Centred on the ink, which may come from a fallback font taller than this one.
        const QRectF ink = metrics.tightBoundingRect(label);
        const qreal baseline = std::clamp(at.y() - (ink.top() + ink.bottom()) / 2, -ink.top(), height() - ink.bottom());
        painter.setLayoutDirection(textDirection(label, layoutDirection()));
        painter.drawText(QPointF(left + (textWidth - metrics.horizontalAdvance(label)) / 2, baseline), label);
    }
}
