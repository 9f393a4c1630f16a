#include "core/components/ui/bar_chart_widget.h"

#include "core/utils/bidi_text.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace charts {

double clampScore(double score) {
    if (std::isnan(score))
        return 0;
    return std::clamp(score, 0.0, 100.0);
}

QFont textFont(const QFont& base, bool semiBold) {
    QFont font = base;
    font.setPixelSize(10);
    if (semiBold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace charts

BarChartWidget::BarChartWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("barChart"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarChartWidget::setScores(const Scores& scores) {
    if (scores == _scores)
        return;
    _scores = scores;
    update();
}

QColor BarChartWidget::colourFor(double score) {
    const double v = charts::clampScore(score);
    if (v >= 75)
        return kGreen;
    if (v >= 55)
        return kGold;
    return kRed;
}

void BarChartWidget::paintEvent(QPaintEvent*) {
    if (_scores.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Bar edges are snapped to device pixels so that they stay sharp at fractional scales (1.5x), where a
    // widget may also start between two device pixels.
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    const auto snapX = [&](qreal x) {
        return toLogical.map(QPointF(std::round(toDevice.map(QPointF(x, 0)).x()), 0)).x();
    };
    const auto snapY = [&](qreal y) {
        return toLogical.map(QPointF(0, std::round(toDevice.map(QPointF(0, y)).y()))).y();
    };

    const qreal w = width();
    const qreal h = height();
    const qreal n = _scores.size();
    const qreal barWidth = w / (2 * n);
    const qreal base = h - kBottomMargin;
    const QFont font = charts::textFont(this->font(), true);
    const QFontMetricsF metrics(font);
    painter.setFont(font);

    for (qsizetype i = 0; i < _scores.size(); ++i) {
        const auto& [label, score] = _scores.at(i);
        const double v = charts::clampScore(score);
        const qreal left = (2 * i + 0.5) * barWidth;
        const qreal centre = left + barWidth / 2;
        const qreal top = base - (v / 100) * (h - 30);

        const QRectF bar(QPointF(snapX(left), snapY(top)), QPointF(snapX(left + barWidth), snapY(base)));
        if (bar.height() > 0 && bar.width() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colourFor(v));
            painter.drawRoundedRect(bar, kCornerRadius, kCornerRadius);
        }

        // Texts are placed by their baselines so that they sit the same whatever the font's line height (the
        // Arabic font's lines are half again as tall as the Latin one's, and glyphs of another script come from
        // a fallback font): the figure just above the bar and inside the box, the label on the bottom line with
        // room for its descenders.
        painter.setPen(kTextColour);
        painter.setLayoutDirection(Qt::LeftToRight); // the figure reads left to right, the label by its own direction
        const QString figure = QString::number(qRound(v));
        const qreal figureBaseline =
            std::max(top - kValueRise + kCompactAscent, -metrics.tightBoundingRect(figure).top() + 1);
        painter.drawText(QPointF(centre - metrics.horizontalAdvance(figure) / 2, figureBaseline), figure);

        QString shown = label;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.setLayoutDirection(textDirection(shown, Qt::RightToLeft));
        shown = metrics.elidedText(shown, Qt::ElideRight, kLabelWidthInBars * barWidth);
        const qreal descent = std::max(metrics.descent(), metrics.tightBoundingRect(shown).bottom());
        const qreal labelBaseline = std::min(h - kLabelDrop + kCompactAscent, h - descent - 0.5);
        painter.drawText(QPointF(centre - metrics.horizontalAdvance(shown) / 2, labelBaseline), shown);
    }
}
