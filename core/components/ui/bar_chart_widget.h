#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

// Scores as bars: one bar per score in the order given, the first at the left whatever the text direction,
// coloured by band (green from 75, gold from 55, red below), the value above each bar and the label below.
// Scores are percentages, clamped to 0..100. Labels are drawn as plain text.
class BarChartWidget : public QWidget {
    Q_OBJECT

public:
    // Label → score, in drawing order.
    using Scores = QList<std::pair<QString, double>>;

    static constexpr int kHeight = 180;
    static constexpr int kBottomMargin = 20; // the bars stand on this line above the bottom edge
    static constexpr int kTopSpace = 10;     // room for the value above a full bar
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kValueRise = 14; // the value's top above the bar's top
    static constexpr int kLabelDrop = 16; // the label's top above the bottom edge
    static constexpr qreal kLabelWidthInBars = 1.8;
    // The ascent of a compact 10 px font: the texts' tops above are those of such a font.
    static constexpr qreal kCompactAscent = 10;

    static inline const QColor kGreen = QColor::fromRgba(0xFF2E7D32);
    static inline const QColor kGold = QColor::fromRgba(0xFFC9A44C);
    static inline const QColor kRed = QColor::fromRgba(0xFFD32F2F);
    static inline const QColor kTextColour = QColor::fromRgba(0xFF424242);

    explicit BarChartWidget(QWidget* parent = nullptr);

    // Repaints only when the scores differ from those shown.
    void setScores(const Scores& scores);
    const Scores& scores() const { return _scores; }

    // The colour of a (clamped) score's band.
    static QColor colourFor(double score);

    QSize sizeHint() const override { return {360, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scores _scores;
};

namespace charts {
// A score as drawn: NaN as 0, everything else clamped to 0..100.
double clampScore(double score);
// The font of chart texts (size 10; weight 600 for the bar chart's texts).
QFont textFont(const QFont& base, bool semiBold);
} // namespace charts
