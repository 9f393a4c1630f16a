/*
 * Renders a small sample page and the real dialogs under the application theme and checks the
 * result through pixel colours, resolved fonts and widget geometry. The fonts are registered once
 * before the first test, because the later font lookups and icon glyphs depend on them. The page
 * test and the dialog test run over the same two rows, one right to left and one left to right,
 * and each applies its theme to the shared qApp before it creates widgets. The other tests examine
 * font lists, a text font or a stylesheet string and show no window.
 */
#include "core/components/ui/dialogs.h"
#include "core/components/ui/material_icons.h"
#include "core/theme/ui/app_fonts.h"
#include "core/theme/ui/app_theme.h"
#include "core/theme/ui/text_theme.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// root owns the whole widget tree; the raw pointers lead into it and dangle once root is
// destroyed.
struct SamplePage {
    std::unique_ptr<QWidget> root;
    QFrame* titleBar;
    QLabel* title;
    QFrame* card;
    QLineEdit* field;
    QPushButton* raised;
};

// Filled by position in the two constants below, so reordering these fields silently swaps texts
// without a compile error.
struct SampleTexts {
    QString title, heading, body, placeholder, button, link;
};

// A page built the way pages use the theme: title bar, a card with a text field and buttons.
SamplePage buildSamplePage(Qt::LayoutDirection direction, const SampleTexts& t) {
    SamplePage page;
    page.root = std::make_unique<QWidget>();
    page.root->setLayoutDirection(direction);
    page.root->resize(480, 520);
    auto* layout = new QVBoxLayout(page.root.get());
    // Zero margins and spacing let the title bar reach the page's edges, which the pixel check at
    // (2, 2) relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    page.titleBar = new QFrame;
    page.titleBar->setObjectName(QStringLiteral("titleBar"));
    page.titleBar->setFixedHeight(64);
    auto* bar = new QHBoxLayout(page.titleBar);
    bar->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton;
    back->setFont(materialicons::font(24));
    // The text is a glyph name that the icon font draws as one picture. Back points towards the
    // leading edge, which is on the right in a right-to-left page, hence the forward arrow there.
    back->setText(direction == Qt::RightToLeft ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"));
    auto* account = new QToolButton;
    account->setFont(materialicons::font(24));
    account->setText(QStringLiteral("account_circle"));
    page.title = new QLabel(t.title);
    page.title->setObjectName(QStringLiteral("titleLabel"));
    bar->addWidget(back);
    // The stretch gives the title all the width left over by the two buttons.
    bar->addWidget(page.title, 1);
    bar->addWidget(account);
    layout->addWidget(page.titleBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 24, 20, 24);
    page.card = new QFrame;
    // Pages opt in to a stylesheet rule through a dynamic property. Qt matches such selectors when
    // it polishes the widget, so the property is set before the page is shown.
    page.card->setProperty("card", true);
    applyCardShadow(page.card);
    auto* inCard = new QVBoxLayout(page.card);
    inCard->setContentsMargins(20, 20, 20, 20);
    inCard->setSpacing(14);
    auto* heading = new QLabel(t.heading);
    // A widget's own stylesheet wins over the application's, so this heading keeps its look under
    // any theme.
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: #0B2545;"));
    auto* text = new QLabel(t.body);
    text->setWordWrap(true);
    page.field = new QLineEdit;
    page.field->setPlaceholderText(t.placeholder);
    page.raised = new QPushButton(t.button);
    page.raised->setProperty("raised", true);
    auto* flat = new QPushButton(t.link);
    flat->setFlat(true);
    inCard->addWidget(heading);
    inCard->addWidget(text);
    inCard->addWidget(page.field);
    inCard->addWidget(page.raised);
    inCard->addWidget(flat, 0, Qt::AlignHCenter);
    body->addWidget(page.card);
    // The stretch takes the spare height, so the card stays at the top and plain background
    // remains below it for sampling.
    body->addStretch(1);
    // body has had no parent until now; adding it to the page's layout is what makes the card a
    // child of root and gives it an owner.
    layout->addLayout(body, 1);
    return page;
}

const SampleTexts arabicTexts{QStringLiteral("الرئيسية"),
                              QStringLiteral("حصة الرياضيات"),
                              QStringLiteral("تبدأ الحصة بعد عشر دقائق. أدخل رمز الدخول للانضمام."),
                              QStringLiteral("رمز الدخول"),
                              QStringLiteral("انضم الآن"),
                              QStringLiteral("عرض الجدول")};
const SampleTexts englishTexts{QStringLiteral("Home"),
                               QStringLiteral("Mathematics class"),
                               QStringLiteral("The class starts in ten minutes. Enter your access code to join."),
                               QStringLiteral("Access code"),
                               QStringLiteral("Join now"),
                               QStringLiteral("View schedule")};

// The position counts image pixels, while callers pass widget coordinates; the two agree at a
// device pixel ratio of 1.
QColor pixel(const QImage& image, QPoint at) {
    return image.pixelColor(at);
}

// Compares channel by channel and ignores alpha. With the default tolerance a channel of 249 still
// matches 255, but 248 does not, which leaves room for blending and rounding.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

    QStringList _families;

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the registered families are there for all
    // the others.
    void initTestCase() { _families = loadApplicationFonts(); }

    void bundledFontsAreLoaded() {
        for (const auto& family : {QStringLiteral("Cairo"), QStringLiteral("Inter"),
                                   QStringLiteral("Noto Sans Devanagari"), materialicons::family})
            QVERIFY2(_families.contains(family), qPrintable(family));
    }

    void missingFontsDirectoryLoadsNothing() {
        QVERIFY(loadApplicationFonts(QDir::temp().filePath(QStringLiteral("no-such-fonts"))).isEmpty());
    }

    // Each row runs the test function below once, with the row name shown in its report.
    void fontFamilyOfEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("family");
        const QString cairo = QStringLiteral("Cairo");
        const QString inter = QStringLiteral("Inter");
        QTest::newRow("ar") << QStringLiteral("ar") << cairo;
        QTest::newRow("ur") << QStringLiteral("ur") << cairo;
        QTest::newRow("fa") << QStringLiteral("fa") << cairo;
        QTest::newRow("hi") << QStringLiteral("hi") << QStringLiteral("Noto Sans Devanagari");
        QTest::newRow("so") << QStringLiteral("so") << inter;
        QTest::newRow("en") << QStringLiteral("en") << inter;
        QTest::newRow("fr") << QStringLiteral("fr") << inter;
        QTest::newRow("es") << QStringLiteral("es") << inter;
    }
    void fontFamilyOfEachLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, family);
        // An unusual size and italics show that buildTextTheme changes the family and carries the
        // rest of the base font over.
        QFont base;
        base.setPointSizeF(11.5);
        base.setItalic(true);

        const QFont font = buildTextTheme(language, base);

        // value(0) yields an empty string for an empty list, so a font without families fails the
        // comparison instead of reading out of range.
        QCOMPARE(font.families().value(0), family);
        QCOMPARE(font.pointSizeF(), 11.5);
        QVERIFY(font.italic());
        // The family is really there, not a stand-in.
        QCOMPARE(QFontInfo(font).family(), family);
    }

    // The stylesheet reaches the pieces pages opt in to: sampled from the rendered page.
    void themedPageRendersInTheThemeColours_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << Qt::RightToLeft << QStringLiteral("ar");
        QTest::newRow("en") << Qt::LeftToRight << QStringLiteral("en");
    }
    void themedPageRendersInTheThemeColours() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, language);
        const ThemeColors colors;
        applyAppTheme(*qApp, buildAppTheme(colors, buildTextTheme(language, baseTextFont())));
        auto page = buildSamplePage(direction, language == QLatin1String("ar") ? arabicTexts : englishTexts);
        page.root->show();
        // Showing the window activates the layouts, so the geometry read below is final only after
        // this wait.
        QVERIFY(QTest::qWaitForWindowExposed(page.root.get()));

        // buildSamplePage sets no size, weight or alignment on the title, so these values must
        // come from the theme.
        QCOMPARE(QFontInfo(page.title->font()).pixelSize(), 20);
        QVERIFY(page.title->font().bold());
        QVERIFY(page.title->alignment() & Qt::AlignHCenter);

        QImage image = page.root->grab().toImage();
        QVERIFY(near(pixel(image, {2, 2}), colors.navy));
        // Four pixels above the bottom edge lies inside the body's 24 pixel bottom margin, clear
        // of the card.
        QVERIFY(near(pixel(image, {page.root->width() / 2, page.root->height() - 4}), colors.background));
        // The card's geometry is relative to root and therefore already in image coordinates: 20
        // from the left margin, and 64 of title bar plus 24 of margin put its corner at (20, 88).
        const QRect card = page.card->geometry();
        // Six pixels down is still within the card's 20 pixel inner margin, so no text can be hit.
        QVERIFY(near(pixel(image, card.topLeft() + QPoint(card.width() / 2, 6)), Qt::white));
        // Rounded: the very corner shows the page (with a little shadow), not the card.
        QVERIFY(!near(pixel(image, card.topLeft()), Qt::white));
        // The button's geometry is relative to the card, so the card's corner is added to get page
        // coordinates; the field below needs the same step.
        const QRect button = page.raised->geometry().translated(card.topLeft());
        // Near the left end at half height, the sample falls beside the centred label and away
        // from the rounded corners.
        QVERIFY(near(pixel(image, button.topLeft() + QPoint(14, button.height() / 2)), colors.primary));
        QVERIFY(page.raised->height() >= 2 * 14 + page.raised->fontMetrics().height());
        const QRect field = page.field->geometry().translated(card.topLeft());
        const QPoint fieldEdge = field.topLeft() + QPoint(field.width() / 2, 0);
        QVERIFY(near(pixel(image, fieldEdge), themecolors::fieldBorder));

        page.field->setFocus();
        // Focus arrives with window activation, which the window system may deliver later, hence
        // the retrying check.
        QTRY_VERIFY(page.field->hasFocus());
        // The earlier image is a snapshot, so the focused look needs a new grab.
        image = page.root->grab().toImage();
        QVERIFY(near(pixel(image, fieldEdge), colors.primary));
        // The second row from the top must be coloured too: the focus border is at least two
        // pixels thick.
        QVERIFY(near(pixel(image, fieldEdge + QPoint(0, 1)), colors.primary));

        // Look at it: QUORVANE_SCREENSHOTS=<dir> keeps the pictures.
        page.field->clearFocus();
        keepPicture(page.root.get(), QStringLiteral("theme_sample_") + language);
    }

    // The real dialogs in the theme, in both directions; the check mark is the icon font's glyph.
    void dialogsInTheTheme_data() { themedPageRendersInTheThemeColours_data(); }
    void dialogsInTheTheme() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, language);
        applyAppTheme(*qApp, buildAppTheme(ThemeColors{}, buildTextTheme(language, baseTextFont())));
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(480, 520);
        page.show();
        WidgetDialogs dialogs;
        const bool arabic = language == QLatin1String("ar");

        // The call returns while the dialog is still open, so the test can look at it and dismiss
        // it. The last argument is the position of the page's own language in the list, 0 for
        // Arabic and 1 for English.
        auto choosing = dialogs.choose(
            &page, arabic ? QStringLiteral("اللغة") : QStringLiteral("Language"),
            {QStringLiteral("العربية"), QStringLiteral("English"), QStringLiteral("Français"), QStringLiteral("हिन्दी")},
            arabic ? 0 : 1);
        QDialog* dialog = nullptr;
        // The dialog is looked up again on each retry, because it may not exist yet when the first
        // attempt runs.
        QTRY_VERIFY((dialog = page.findChild<QDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->layoutDirection(), direction);
        auto* check = dialog->findChild<QLabel*>(QStringLiteral("dialogOptionCheck"));
        QCOMPARE(QFontInfo(check->font()).family(), materialicons::family);
        QVERIFY(check->sizeHint().width() <= 32); // one glyph, not the word
        keepPicture(dialog, QStringLiteral("dialog_choose_") + language);
        dialog->reject();
        // The old dialog must be gone before the next one opens, or findChild could return it
        // again below.
        QTRY_VERIFY(!page.findChild<QDialog*>());

        auto confirming = dialogs.confirm(&page, arabic ? QStringLiteral("تسجيل الخروج") : QStringLiteral("Sign out"),
                                          arabic ? QStringLiteral("هل تريد تسجيل الخروج من حسابك؟")
                                                 : QStringLiteral("Sign out of your account?"),
                                          arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"),
                                          arabic ? QStringLiteral("تسجيل الخروج") : QStringLiteral("Sign out"));
        QTRY_VERIFY((dialog = page.findChild<QDialog*>()) && dialog->isVisible());
        keepPicture(dialog, QStringLiteral("dialog_confirm_") + language);
        dialog->reject();
        QTRY_VERIFY(!page.findChild<QDialog*>());
        Q_UNUSED(choosing);
        Q_UNUSED(confirming);
    }

    void brandingColoursReachTheStylesheet() {
        ThemeColors colors;
        // Each channel has a different value, so swapped channels or swapped colours would show up
        // in the hex text.
        colors.primary = QColor::fromRgb(0x12, 0x34, 0x56);
        colors.navy = QColor::fromRgb(0x65, 0x43, 0x21);
        const AppTheme theme = buildAppTheme(colors, QFont());
        QVERIFY(theme.styleSheet.contains(QStringLiteral("#123456")));
        QVERIFY(theme.styleSheet.contains(QStringLiteral("#654321")));
        // A percent sign left in the text would mean that a numbered placeholder was not filled
        // in.
        QVERIFY(!theme.styleSheet.contains(QLatin1Char('%')));
        QCOMPARE(theme.palette.color(QPalette::Highlight), colors.primary);
        QCOMPARE(theme.palette.color(QPalette::Window), colors.background);
    }
};

// Supplies main with a QApplication, which widgets need. The generated moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
