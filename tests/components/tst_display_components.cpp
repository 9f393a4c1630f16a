/*
 * Shows the display components in real windows and checks them by their pixels, geometry and
 * signals under simulated mouse and key input. For colours, a widget is grabbed into an image and
 * a pixel is compared, within a tolerance, with the plain colour or with a tint worked out over
 * the widget's ground. The theme is set once before the first test and is shared by them all, so
 * the gallery, which switches it by language, puts it back at the end. The gallery also needs an
 * engine with the PDF plugin registered before its PDF view is used.
 */
#include "core/components/ui/bar_chart_widget.h"
#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/premium_card.h"
#include "core/components/ui/radar_chart_widget.h"
#include "core/components/ui/role_badge.h"
#include "core/components/ui/section_title.h"
#include "core/components/ui/stat_card.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/support/page_test.h"
#include "tests/support/pdf_samples.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The colour `colour` at `opacity` laid over `ground`.
QColor over(const QColor& colour, qreal opacity, const QColor& ground) {
    // Mixes each channel apart: gold 0xC9A44C at 0.12 over white gives red 201 * 0.12 + 255 * 0.88
    // = 248.52, so 249, then 244 for green and 234 for blue. An opacity of 0 gives the ground and
    // 1 the colour itself.
    auto mix = [opacity](int c, int g) { return qRound(c * opacity + g * (1 - opacity)); };
    return QColor(mix(colour.red(), ground.red()), mix(colour.green(), ground.green()),
                  mix(colour.blue(), ground.blue()));
}

// Each channel must be within the tolerance by itself, so a large error in one is not evened out
// by the others. Alpha is not compared.
bool near(QColor actual, QColor expected, int tolerance = 3) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Renders the widget with its children. On a scaled screen the image has more pixels than the
// widget has units, so callers take middles and edges from the image's own size.
QImage picture(QWidget* widget) {
    return widget->grab().toImage();
}

// With no slide time the sheet need not be waited for before its height is measured. The other
// settings keep their defaults, and the drag test relies on them: an opening height of 0.6 and
// limits of 0.3 and 0.9.
BottomSheet::Settings instantSheet() {
    BottomSheet::Settings settings;
    settings.slide = std::chrono::milliseconds(0);
    return settings;
}

} // namespace

class TestDisplayComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void cardBackground_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");
        // An invalid QColor stands for "no colour of its own"; it still goes through
        // setBackground, so this row also checks that passing it keeps the white.
        QTest::newRow("default white") << QColor() << QColor(Qt::white);
        QTest::newRow("navy") << QColor::fromRgba(0xFF0B2545) << QColor::fromRgba(0xFF0B2545);
        QTest::newRow("faint green") << QColor::fromRgba(0xFFE8F5E9) << QColor::fromRgba(0xFFE8F5E9);
    }
    // A card's own colour fills it; without one it is the stylesheet's white.
    void cardBackground() {
        QFETCH(QColor, background);
        QFETCH(QColor, expected);
        QWidget page;
        page.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(20, 20, 20, 20);
        auto* card = new PremiumCard(new QLabel(QStringLiteral("محتوى")));
        card->setBackground(background);
        layout->addWidget(card);
        page.resize(240, 140);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The pixel is taken 4 in from the left at mid height, to meet the card's fill and not its
        // corners. On a mismatch the message gives the colour that was found.
        const QImage image = picture(card);
        QVERIFY2(near(image.pixelColor(4, image.height() / 2), expected),
                 qPrintable(image.pixelColor(4, image.height() / 2).name()));
        // The shadow sits under the card.
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("cardShadow")));
    }

    void cardClicks_data() {
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("expected");
        // One mouse click and three keys make 4; the press released outside adds nothing. A plain
        // card gets the same input and must stay at 0.
        QTest::newRow("clickable") << true << 4;
        QTest::newRow("plain") << false << 0;
    }
    // Click, Enter, Return and Space each click once; a press dragged off the card does not.
    void cardClicks() {
        QFETCH(bool, clickable);
        QFETCH(int, expected);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* card = new PremiumCard(new QLabel(QStringLiteral("الواجبات")));
        card->setClickable(clickable);
        layout->addWidget(card);
        page.resize(300, 120);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Compared as two booleans, so it works both ways: a clickable card takes focus by Tab and
        // click, and a plain one must not have that policy.
        QCOMPARE(card->focusPolicy() == Qt::StrongFocus, clickable);
        QSignalSpy clicked(card, &PremiumCard::clicked);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTest::keyClick(card, Qt::Key_Return);
        QTest::keyClick(card, Qt::Key_Enter);
        QTest::keyClick(card, Qt::Key_Space);
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        // The release goes to the card although the point is 30 pixels past its corner, as Qt does
        // for the widget that was pressed, so the card has to look at the position itself.
        QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().bottomRight() + QPoint(30, 30));
        QCOMPARE(clicked.count(), expected);
    }

    void statCard_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    // Figures and labels from the server are shown as they are, never as markup, at the card's start edge
    // whatever the direction of their own text; the tile is tinted with the accent and the icon drawn in it.
    void statCard() {
        QFETCH(Qt::LayoutDirection, direction);
        const QColor gold = QColor::fromRgba(0xFFC9A44C);
        // The label carries tags on purpose: as plain text they stay visible characters, where
        // automatic format detection could turn them into bold type.
        StatCard card(QStringLiteral("<b>إجمالي</b> أرباحك"), QStringLiteral("1200"), QStringLiteral("wallet"), gold);
        card.setLayoutDirection(direction);
        card.resize(220, 170);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* label = card.findChild<QLabel*>(QStringLiteral("statLabel"));
        auto* value = card.findChild<QLabel*>(QStringLiteral("statValue"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(value->textFormat(), Qt::PlainText);
        QVERIFY(value->font().bold());
        QVERIFY(value->fontInfo().pixelSize() > label->fontInfo().pixelSize());
        const QImage figure = picture(value);
        // Finds the leftmost and rightmost dark pixel of the figure. The start values describe an
        // empty span, so the first dark pixel replaces both, and inkRight stays -1 if nothing was
        // drawn, which the next check catches.
        int inkLeft = figure.width(), inkRight = -1;
        for (int y = 0; y < figure.height(); ++y)
            for (int x = 0; x < figure.width(); ++x)
                if (qGray(figure.pixel(x, y)) < 128) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        QVERIFY(inkRight >= 0);
        // "1200" reads left to right even in a right-to-left card, so its own direction must not
        // decide its place: all its ink has to lie in the half where the card's layout starts.
        if (direction == Qt::RightToLeft)
            QVERIFY2(inkLeft > figure.width() / 2, qPrintable(QString::number(inkLeft)));
        else
            QVERIFY2(inkRight < figure.width() / 2, qPrintable(QString::number(inkRight)));

        auto* tile = card.findChild<IconTile*>();
        const QImage image = picture(tile);
        const QColor ground = tile->palette().color(QPalette::Window);
        // Three pixels below the top edge in the middle there should be only tint, above the icon,
        // so the expected colour is the accent at 0.12 over the tile's window colour.
        QVERIFY2(near(image.pixelColor(image.width() / 2, 3), over(gold, 0.12, ground)),
                 qPrintable(image.pixelColor(image.width() / 2, 3).name() + ground.name()));
        // Looks for one pixel close to the full accent and stops at the first. The tolerance of 12
        // allows for softened icon edges, yet the tint cannot pass for the icon: over white its
        // blue is 234 against 76 in the gold.
        bool iconDrawn = false;
        for (int y = 0; y < image.height() && !iconDrawn; ++y)
            for (int x = 0; x < image.width() && !iconDrawn; ++x)
                iconDrawn = near(image.pixelColor(x, y), gold, 12);
        QVERIFY(iconDrawn);
    }

    void sectionTitleTrailingAtTheFarEnd_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    void sectionTitleTrailingAtTheFarEnd() {
        QFETCH(Qt::LayoutDirection, direction);
        auto* more = new QPushButton(QStringLiteral("عرض الكل"));
        SectionTitle title(QStringLiteral("<i>الحصص</i> القادمة"), more);
        title.setLayoutDirection(direction);
        title.resize(400, 60);
        title.show();
        QVERIFY(QTest::qWaitForWindowExposed(&title));
        auto* text = title.findChild<QLabel*>(QStringLiteral("sectionTitleText"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        if (direction == Qt::RightToLeft) {
            // Right to left, the trailing button belongs at the left end. It is measured against
            // the layout's contents rectangle, so the title's margins do not count as a gap.
            QVERIFY(more->geometry().right() < text->geometry().left() + 1);
            QCOMPARE(more->geometry().left(), title.layout()->contentsRect().left());
        } else {
            QVERIFY(more->geometry().left() > text->geometry().left());
            QCOMPARE(more->geometry().right(), title.layout()->contentsRect().right());
        }
        // Replacing and removing the trailing element.
        QPointer<QPushButton> old(more);
        // The title deletes the old trailing element at once: the pointer is checked with no wait
        // in between. From here on `more` points to nothing and must not be used.
        title.setTrailing(nullptr);
        QVERIFY(old.isNull());
        QCOMPARE(title.trailing(), nullptr);
    }

    // The pill is tinted with the colour, the label drawn in it, and a longer label makes a wider pill.
    void roleBadgeTintAndWidth() {
        const QColor red = QColor::fromRgba(0xFFD32F2F);
        RoleBadge badge(QStringLiteral("دخول خفي"), red);
        // The badge is a window of its own here, with no layout to size it, so it is given its
        // preferred size before it is drawn.
        badge.resize(badge.sizeHint());
        badge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&badge));
        const QImage image = picture(&badge);
        const QColor ground = badge.palette().color(QPalette::Window);
        QVERIFY(near(image.pixelColor(image.width() / 2, 1), over(red, 0.12, ground)));
        // Kept before the label changes, since the hint is worked out anew for the longer text and
        // the two are then compared.
        const int shortWidth = badge.sizeHint().width();
        badge.setLabel(QStringLiteral("دخول خفي للمشرف"));
        QVERIFY(badge.sizeHint().width() > shortWidth);
        QCOMPARE(badge.accessibleName(), QStringLiteral("دخول خفي للمشرف"));
    }

    // The handle drags the sheet's height between its limits (of a window 1000 high); a click on the panel
    // leaves it open.
    void bottomSheetDragsBetweenItsLimits_data() {
        // Offsets are in pixels, negative upwards, from an opening height of 600 in 1000. So -200
        // gives 0.8 and 200 gives 0.4, while -600 would reach 1.2 and is held at 0.9, and 500
        // would leave 0.1 and is held at 0.3.
        QTest::addColumn<int>("dy");
        QTest::addColumn<qreal>("fraction");
        QTest::newRow("up") << -200 << 0.8;
        QTest::newRow("up past the top limit") << -600 << 0.9;
        QTest::newRow("down") << 200 << 0.4;
        QTest::newRow("down past the bottom limit") << 500 << 0.3;
    }
    void bottomSheetDragsBetweenItsLimits() {
        QFETCH(int, dy);
        QFETCH(qreal, fraction);
        QWidget window;
        window.resize(600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        BottomSheet* sheet = BottomSheet::open(&window, new QLabel(QStringLiteral("محتوى")), instantSheet());
        QCOMPARE(sheet->panel()->height(), 600);
        auto* handle = sheet->findChild<QWidget*>(QStringLiteral("bottomSheetHandle"));
        QVERIFY(handle);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, dy));
        QCOMPARE(sheet->fraction(), fraction);
        QCOMPARE(sheet->panel()->height(), qRound(1000 * fraction));
        // QRect::bottom() is the last row inside, so 999 is the foot of a window 1000 high: a drag
        // moves the panel's top edge and leaves its bottom in place.
        QCOMPARE(sheet->panel()->geometry().bottom(), 999);
        QTest::mouseClick(sheet->content(), Qt::LeftButton);
        QVERIFY(sheet->isVisible());
    }

    // Esc and a click on the backdrop close the sheet and give the focus back; the end of the page it was opened
    // from takes it away at once, content and all.
    void bottomSheetCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("backdrop") << QStringLiteral("backdrop");
        QTest::newRow("page closed") << QStringLiteral("page");
    }
    void bottomSheetCloses() {
        QFETCH(QString, how);
        QWidget window;
        window.resize(600, 1000);
        auto* layout = new QVBoxLayout(&window);
        auto* page = new QLineEdit;
        layout->addWidget(page);
        window.show();
        // Waits for an active window, not just an exposed one, because focusWidget() stays null
        // without one and the focus check at the end would fail.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->setFocus();
        QPointer<QWidget> content = new QLabel(QStringLiteral("محتوى"));
        // Opened from the line edit, yet placed in its whole window. The sheet takes over the
        // content, and both are watched through QPointer because they are expected to be deleted.
        QPointer<BottomSheet> sheet = BottomSheet::open(page, content, instantSheet());
        QSignalSpy closed(sheet.data(), &BottomSheet::closed);
        QCOMPARE(content->window(), &window);
        // The backdrop is clicked at y = 100: the sheet opens at 600 of 1000, so the panel begins
        // at 400 and the point is well above it.
        if (how == QLatin1String("escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (how == QLatin1String("backdrop"))
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(300, 100));
        else
            delete page;
        QTRY_VERIFY(!sheet);
        QVERIFY(!content);
        // The spy outlives the sheet, so the count can be read after the deletion; closing must be
        // announced exactly once in each of the three ways.
        QCOMPARE(closed.size(), 1);
        // In the "page" row the line edit has been deleted, so there is nothing to give focus back
        // to and `page` must not be compared.
        if (how != QLatin1String("page"))
            QCOMPARE(QApplication::focusWidget(), page);
    }

    void gallery_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("en") << QStringLiteral("en");
    }
    // A picture of every component together, for looking at them (QUORVANE_SCREENSHOTS).
    void gallery() {
        QFETCH(QString, language);
        usePageTheme(language);
        const bool arabic = language == QLatin1String("ar");
        const auto text = [arabic](const char16_t* ar, const char16_t* en) {
            return QString::fromUtf16(arabic ? ar : en);
        };
        // Declared before the page, so it is destroyed after it and the PDF view never outlives
        // the engine whose channel it uses. The plugin is registered before that channel is asked
        // for anything.
        engine::Engine engine({});
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));

        QWidget page;
        page.setAutoFillBackground(true);
        auto* columns = new QHBoxLayout(&page);
        columns->setContentsMargins(24, 16, 24, 24);
        columns->setSpacing(20);
        auto* column = new QVBoxLayout;
        column->setSpacing(12);
        columns->addLayout(column, 3);

        column->addWidget(new SectionTitle(text(u"ملخص الأسبوع", u"This week"),
                                           new RoleBadge(text(u"دخول خفي", u"Ghost"), QColor::fromRgba(0xFF0F7C82))));
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        const struct {
            const char16_t* ar;
            const char16_t* en;
            const char* value;
            const char* icon;
            QRgb colour;
        } stats[] = {
            {u"الطلاب النشطون", u"Active students", "42", "groups", 0xFF0F7C82},
            {u"الحصص المكتملة", u"Completed classes", "17", "check_circle", 0xFF2E7D32},
            {u"إجمالي أرباحك", u"Your earnings", "1200", "trending_up", 0xFFC9A44C},
            {u"الرصيد المتاح للسحب", u"Available to withdraw", "800", "account_balance_wallet", 0xFF0B2545},
        };
        int i = 0;
        // Puts the cards side by side in row 0; i moves on by one column for each entry of the
        // table.
        for (const auto& s : stats)
            grid->addWidget(new StatCard(text(s.ar, s.en), QString::fromLatin1(s.value), QString::fromLatin1(s.icon),
                                         QColor::fromRgba(s.colour)),
                            0, i++);
        column->addLayout(grid);

        // Subject names come from the server in Arabic whatever the language.
        const BarChartWidget::Scores scores{{QStringLiteral("الرياضيات"), 92},
                                            {QStringLiteral("العلوم"), 74.5},
                                            {QStringLiteral("اللغة العربية"), 55},
                                            {QStringLiteral("اللغة الإنجليزية"), 40},
                                            {QStringLiteral("الدراسات الاجتماعية"), 120}};
        column->addWidget(new SectionTitle(text(u"نتائج المواد", u"Subject results")));
        auto* charts = new QHBoxLayout;
        charts->setSpacing(12);
        auto* bars = new BarChartWidget;
        // Both charts get the same scores, with long names, a fraction and a value of 120 among
        // them, so the two can be compared in one picture.
        bars->setScores(scores);
        charts->addWidget(new PremiumCard(bars), 3);
        auto* radar = new RadarChartWidget;
        radar->setScores(scores);
        charts->addWidget(new PremiumCard(radar), 2);
        column->addLayout(charts);

        column->addWidget(new SectionTitle(text(u"الحصص القادمة", u"Upcoming classes")));
        auto* plain = new PremiumCard(new QLabel(text(u"الرياضيات — الصف الثالث", u"Mathematics — Grade 3")));
        plain->setClickable(true);
        column->addWidget(plain);
        auto* navy = new PremiumCard(new QLabel(text(u"بطاقة بلون خاص", u"A card in its own colour")));
        // White text is set on the label itself, to be readable on the navy fill given to the card
        // next.
        navy->content()->setStyleSheet(QStringLiteral("color: white;"));
        navy->setBackground(QColor::fromRgba(0xFF0B2545));
        column->addWidget(navy);
        column->addStretch(1);

        auto* stage = new QFrame;
        stage->setStyleSheet(QStringLiteral("background: #0B2545; border-radius: 18px;"));
        auto* stageLayout = new QVBoxLayout(stage);
        auto* pdf = new PdfBytesView(engine.methodChannel(engine::channels::pdf));
        stageLayout->addWidget(pdf);
        columns->addWidget(stage, 2);

        page.resize(1280, 860);
        page.show();
        pdf->setBytes(samplePdf(3));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The document is loaded through the engine's channel, so the first page may appear only
        // after some turns of the event loop. Without this wait the picture could be taken with an
        // empty view.
        QTRY_COMPARE(pdf->shownPage(), 1);
        // The language is part of the name, so the Arabic and English rows do not overwrite each
        // other's picture.
        keepPicture(&page, QStringLiteral("display_components_") + language);
        // The theme was changed for this row's language and outlasts the widgets, so the default
        // from initTestCase is set again.
        usePageTheme();
    }
};

QTEST_MAIN(TestDisplayComponents)
#include "tst_display_components.moc"
