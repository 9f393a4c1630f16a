#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

// Scores on a radar: one axis per score in the order given, the first pointing straight up and the others
// following clockwise, over a grid of four rings. Scores are percentages, clamped to 0..100. Labels are drawn
// as plain text.
class RadarChartWidget : public QWidget {
    Q_OBJECT

public:
    // Label → score, in axis order.
    using Scores = QList<std::pair<QString, double>>;

    static constexpr int kHeight = 220;
    static constexpr int kInset = 24;    // between the outer ring and the box
    static constexpr int kLabelGap = 14; // labels sit this far beyond the outer ring
    static constexpr int kRings = 4;
    static constexpr qreal kSidewaysLabel = 0.3; // labels of axes leaning further sideways read outwards
    static constexpr qreal kLabelInset = 6;
    static constexpr qreal kFillOpacity = 0.35;
    static constexpr qreal kOutlineWidth = 2;

    static inline const QColor kTeal = QColor::fromRgba(0xFF0F7C82);
    static inline const QColor kGridColour = QColor::fromRgba(0xFFD0D4DA);
    static inline const QColor kTextColour = QColor::fromRgba(0xFF424242);

    explicit RadarChartWidget(QWidget* parent = nullptr);

    // Always repaints.
    void setScores(const Scores& scores);
    const Scores& scores() const { return _scores; }

    QSize sizeHint() const override { return {360, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scores _scores;
};
