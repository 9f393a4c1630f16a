#include "core/components/ui/bar_chart_widget.h"
#include "core/components/ui/radar_chart_widget.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace {

using Scores = BarChartWidget::Scores;

// The chart as a device of `ratio` draws it, on white.
QImage render(QWidget& chart, qreal ratio) {
    QImage image(chart.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    chart.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// A pixel at a point given in the chart's own (logical) coordinates.
QColor at(const QImage& image, qreal x, qreal y) {
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

bool near(QColor actual, QColor expected, int tolerance = 6) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor overWhite(const QColor& colour, qreal opacity) {
    auto mix = [opacity](int c) { return qRound(c * opacity + 255 * (1 - opacity)); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

} // namespace

class TestCharts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void barColour_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            const QByteArray scale = QByteArray::number(ratio) + "x";
            QTest::newRow(QByteArray("54.9 red @" + scale).constData()) << 54.9 << BarChartWidget::kRed << ratio;
            QTest::newRow(QByteArray("55 gold @" + scale).constData()) << 55.0 << BarChartWidget::kGold << ratio;
            QTest::newRow(QByteArray("74.99 gold @" + scale).constData()) << 74.99 << BarChartWidget::kGold << ratio;
            QTest::newRow(QByteArray("75 green @" + scale).constData()) << 75.0 << BarChartWidget::kGreen << ratio;
            QTest::newRow(QByteArray("120 green @" + scale).constData()) << 120.0 << BarChartWidget::kGreen << ratio;
        }
    }
    // One bar in the middle of the box, standing on its base line.
    void barColour() {
        QFETCH(double, score);
        QFETCH(QColor, expected);
        QFETCH(qreal, ratio);
        BarChartWidget chart;
        chart.resize(300, BarChartWidget::kHeight);
        chart.setScores({{QStringLiteral("الرياضيات"), score}});
        const QImage image = render(chart, ratio);
        const QColor actual = at(image, 150, BarChartWidget::kHeight - 25);
        QVERIFY2(actual == expected, qPrintable(actual.name()));
    }

    void clampedScoresDrawAsTheirLimit_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("drawnAs");
        QTest::newRow("120 as 100") << 120.0 << 100.0;
        QTest::newRow("-5 as 0") << -5.0 << 0.0;
        QTest::newRow("NaN as 0") << std::nan("") << 0.0;
    }
    // Bar and figure alike: the picture is exactly the one of the limit ("100", "0").
    void clampedScoresDrawAsTheirLimit() {
        QFETCH(double, score);
        QFETCH(double, drawnAs);
        BarChartWidget clamped, limit;
        for (BarChartWidget* chart : {&clamped, &limit})
            chart->resize(300, BarChartWidget::kHeight);
        clamped.setScores({{QStringLiteral("العلوم"), score}, {QStringLiteral("اللغة"), 60}});
        limit.setScores({{QStringLiteral("العلوم"), drawnAs}, {QStringLiteral("اللغة"), 60}});
        QCOMPARE(render(clamped, 1.5), render(limit, 1.5));
    }

    // A score of 0 draws no bar: its column between the figure and the label is blank.
    void zeroDrawsNoBar() {
        BarChartWidget chart;
        chart.resize(300, BarChartWidget::kHeight);
        chart.setScores({{QStringLiteral("العلوم"), 0}});
        const QImage image = render(chart, 2);
        for (int y = 10; y < BarChartWidget::kHeight - BarChartWidget::kBottomMargin - 14; ++y)
            QCOMPARE(at(image, 150, y), QColor(Qt::white));
        QVERIFY(!near(at(image, 150, BarChartWidget::kHeight - BarChartWidget::kBottomMargin - 1), BarChartWidget::kRed,
                      60));
    }

    void barsKeepTheirOrderInBothDirections_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    // The first score is the left bar whatever the direction.
    void barsKeepTheirOrderInBothDirections() {
        QFETCH(Qt::LayoutDirection, direction);
        BarChartWidget chart;
        chart.setLayoutDirection(direction);
        chart.resize(400, BarChartWidget::kHeight);
        chart.setScores({{QStringLiteral("أ"), 90}, {QStringLiteral("ب"), 40}});
        const QImage image = render(chart, 1);
        const int y = BarChartWidget::kHeight - 25;
        QCOMPARE(at(image, 100, y), BarChartWidget::kGreen); // centre of bar 0 of 2 in 400 px
        QCOMPARE(at(image, 300, y), BarChartWidget::kRed);
    }

    void barSidesAreSharp_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }
    // Across the middle of every bar each device pixel is either the bar's colour or the ground: no soft
    // columns at the sides, also where the sides fall between device pixels.
    void barSidesAreSharp() {
        QFETCH(qreal, ratio);
        // The chart starts 25 px into its parent: 37.5 device pixels at 1.5x.
        QWidget parent;
        parent.resize(326, BarChartWidget::kHeight);
        auto* chart = new BarChartWidget(&parent);
        chart->setGeometry(25, 0, 301, BarChartWidget::kHeight);
        chart->setScores({{QStringLiteral("أ"), 80}, {QStringLiteral("ب"), 60}, {QStringLiteral("ج"), 30}});
        const QImage image = render(parent, ratio);
        const int y = int((BarChartWidget::kHeight - 35) * ratio); // clear of the rounded corners
        int coloured = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool bar = c == BarChartWidget::kGreen || c == BarChartWidget::kGold || c == BarChartWidget::kRed;
            QVERIFY2(bar || c == QColor(Qt::white), qPrintable(QStringLiteral("x=%1 %2").arg(x).arg(c.name())));
            coloured += bar;
        }
        // Three bars, each half of its column.
        QVERIFY(std::abs(coloured - qRound(301 * ratio / 2)) <= 3);
    }

    // A label too long for its bar is cut short and keeps off its neighbours.
    void longLabelsAreCut() {
        BarChartWidget chart;
        chart.resize(300, BarChartWidget::kHeight);
        const QString longName = QStringLiteral("الدراسات الاجتماعية والوطنية المتقدمة");
        chart.setScores({{longName, 70}, {QStringLiteral("ب"), 70}, {QStringLiteral("ج"), 70}});
        const QImage image = render(chart, 1);
        const qreal bar = 300.0 / 6; // 3 bars: each W/(2n) wide, centres at 50, 150, 250
        int inkLeft = image.width(), inkRight = -1;
        for (int y = BarChartWidget::kHeight - BarChartWidget::kLabelDrop; y < image.height(); ++y)
            for (int x = 0; x < int(2 * bar); ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        QVERIFY(inkRight > 0);
        QVERIFY2(inkLeft >= 50 - 0.9 * bar - 1 && inkRight <= 50 + 0.9 * bar + 1,
                 qPrintable(QStringLiteral("%1..%2").arg(inkLeft).arg(inkRight)));
    }

    void textsStayInsideTheBox_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("en") << QStringLiteral("en"); // Arabic subject names in a fallback font
    }
    // The figure over a full bar and the labels' descenders are drawn whole: no ink touches the top or bottom
    // edge, where it would be cut off.
    void textsStayInsideTheBox() {
        QFETCH(QString, language);
        usePageTheme(language);
        BarChartWidget chart;
        chart.resize(300, BarChartWidget::kHeight);
        chart.setScores({{QStringLiteral("اللغة الإنجليزية"), 100}, {QStringLiteral("جغرافيا"), 100}});
        const QImage image = render(chart, 2);
        const auto inkInRow = [&image](int y) {
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    return true;
            return false;
        };
        QVERIFY(!inkInRow(0));
        QVERIFY(!inkInRow(image.height() - 1));
        bool labelInk = false;
        for (int y = image.height() - 2 * BarChartWidget::kLabelDrop; y < image.height() && !labelInk; ++y)
            labelInk = inkInRow(y);
        QVERIFY(labelInk);
        usePageTheme();
    }

    void emptyChartsDrawNothing() {
        BarChartWidget bars;
        RadarChartWidget radar;
        bars.resize(300, BarChartWidget::kHeight);
        radar.resize(300, RadarChartWidget::kHeight);
        QImage blankBars(bars.size(), QImage::Format_RGB32), blankRadar(radar.size(), QImage::Format_RGB32);
        blankBars.fill(Qt::white);
        blankRadar.fill(Qt::white);
        QCOMPARE(render(bars, 1), blankBars);
        QCOMPARE(render(radar, 1), blankRadar);
    }

    void radarAxes_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("right to left 1x") << Qt::RightToLeft << 1.0;
        QTest::newRow("right to left 1.5x") << Qt::RightToLeft << 1.5;
        QTest::newRow("left to right 2x") << Qt::LeftToRight << 2.0;
    }
    // Three full scores: a triangle with its first corner straight above the centre and its base below it.
    // One full score at a time: the first axis points up, the second down to the right (clockwise).
    void radarAxes() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(qreal, ratio);
        RadarChartWidget radar;
        radar.setLayoutDirection(direction);
        radar.resize(400, RadarChartWidget::kHeight);
        const qreal cx = 200, cy = RadarChartWidget::kHeight / 2.0;
        const qreal r = RadarChartWidget::kHeight / 2.0 - RadarChartWidget::kInset;
        const QColor fill = overWhite(RadarChartWidget::kTeal, RadarChartWidget::kFillOpacity);

        radar.setScores({{QStringLiteral("أ"), 100}, {QStringLiteral("ب"), 100}, {QStringLiteral("ج"), 100}});
        QImage image = render(radar, ratio);
        QVERIFY(near(at(image, cx, cy - r + 12), fill));      // just under the top corner
        QVERIFY(!near(at(image, cx - 12, cy - r + 4), fill)); // beside the corner: outside
        QVERIFY(!near(at(image, cx + 12, cy - r + 4), fill));
        QVERIFY(near(at(image, cx, cy + r / 2 - 4), fill)); // the base runs at half the radius below the centre
        QVERIFY(!near(at(image, cx, cy + r / 2 + 4), fill));

        const auto tealAround = [](const QImage& img, qreal x, qreal y) {
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    if (near(at(img, x + dx, y + dy), RadarChartWidget::kTeal, 40))
                        return true;
            return false;
        };
        radar.setScores({{QStringLiteral("أ"), 100}, {QStringLiteral("ب"), 0}, {QStringLiteral("ج"), 0}});
        image = render(radar, ratio);
        QVERIFY(tealAround(image, cx, cy - r / 2));
        QVERIFY(!tealAround(image, cx, cy + r / 2));
        radar.setScores({{QStringLiteral("أ"), 0}, {QStringLiteral("ب"), 100}, {QStringLiteral("ج"), 0}});
        image = render(radar, ratio);
        const qreal d = r / 2;
        QVERIFY(tealAround(image, cx + d * std::cos(M_PI / 6), cy + d * std::sin(M_PI / 6)));
        QVERIFY(!tealAround(image, cx - d * std::cos(M_PI / 6), cy + d * std::sin(M_PI / 6)));
    }

    // A score above 100 reaches the outer ring and no further.
    void radarClampsScores() {
        RadarChartWidget over, full;
        for (RadarChartWidget* radar : {&over, &full})
            radar->resize(300, RadarChartWidget::kHeight);
        over.setScores({{QStringLiteral("أ"), 150}, {QStringLiteral("ب"), -20}, {QStringLiteral("ج"), 50}});
        full.setScores({{QStringLiteral("أ"), 100}, {QStringLiteral("ب"), 0}, {QStringLiteral("ج"), 50}});
        QCOMPARE(render(over, 2), render(full, 2));
    }

    void gallery_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void gallery() {
        QFETCH(QString, language);
        usePageTheme(language);
        QWidget page;
        page.setAutoFillBackground(true);
        page.setPalette(QPalette(Qt::white));
        auto* column = new QVBoxLayout(&page);
        const Scores scores{{QStringLiteral("الرياضيات"), 92},
                            {QStringLiteral("العلوم"), 74.5},
                            {QStringLiteral("اللغة العربية"), 55},
                            {QStringLiteral("اللغة الإنجليزية"), 40},
                            {QStringLiteral("الدراسات الاجتماعية والوطنية"), 120}};
        auto* bars = new BarChartWidget;
        bars->setScores(scores);
        auto* radar = new RadarChartWidget;
        radar->setScores(scores);
        column->addWidget(bars);
        column->addWidget(radar);
        page.resize(560, 440);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        keepPicture(&page, QStringLiteral("charts_") + language);
    }
};

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
