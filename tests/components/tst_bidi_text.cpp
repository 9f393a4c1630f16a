// Outside text in the other direction: values isolated inside translated texts, painted lines laid out by their
// own direction, and labels. Order is read from the glyph runs the layout draws, not from pixels.

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/plain_text.h"
#include "core/utils/bidi_text.h"
#include "tests/support/page_test.h"
#include "tests/support/text_runs.h"

#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

namespace {
// Unicode's isolate marks. FSI opens an isolate that takes its direction from the first strong
// character inside, LRI one that runs left to right, RLI one that runs right to left; PDI closes
// the last one opened.
const QChar kFsi(0x2068);
const QChar kPdi(0x2069);
const QChar kLri(0x2066);
const QChar kRli(0x2067);

// What isolate() should give for text whose own marks are already balanced: one FSI before it and
// one PDI after it.
QString isolated(const QString& inner) {
    return kFsi + inner + kPdi;
}

// `pattern` with each "%n" filled by the isolated value, as the pages build their lines.
QString filled(const QString& pattern, const QStringList& values) {
    // The values are filled in one after another, so a value must not hold a "%2" of its own,
    // which the next round would replace. With "%1 - %2" and the values Math and 10, both end up
    // between their own pair of marks and the " - " stays outside.
    QString text = pattern;
    for (qsizetype i = 0; i < values.size(); ++i)
        text.replace(QLatin1Char('%') + QString::number(i + 1), isolate(values[i]));
    return text;
}
} // namespace

// Goes from the inside outwards: first isolate() and textDirection() as plain functions, then
// lines painted by drawOutsideLine() and by the card delegate, then labels. The painting tests
// draw on a TextRunRecorder in place of a screen and ask it where given words have landed.
class TestBidiText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void isolateBalancesMarks_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // An empty value gets no marks, so it does not turn into a text of two invisible
        // characters.
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("latin") << QStringLiteral("Math") << isolated(QStringLiteral("Math"));
        QTest::newRow("arabic") << QStringLiteral("الرياضيات") << isolated(QStringLiteral("الرياضيات"));
        // A PDI with no opening mark before it would close our own isolate early and leave the "b"
        // outside.
        QTest::newRow("stray closing mark dropped")
            << (QStringLiteral("a") + kPdi + QStringLiteral("b")) << isolated(QStringLiteral("ab"));
        // Two closing marks are needed: the first closes the value's RLI, the second our FSI. With
        // one alone our isolate would stay open and take in the text that follows.
        QTest::newRow("open isolate closed") << (QStringLiteral("a") + kRli + QStringLiteral("b"))
                                             << (kFsi + QStringLiteral("a") + kRli + QStringLiteral("b") + kPdi + kPdi);
        QTest::newRow("balanced inner isolate kept")
            << (kLri + QStringLiteral("+967") + kPdi) << isolated(kLri + QStringLiteral("+967") + kPdi);
        // Comparing the number of marks would not be enough, as there is one of each kind. The PDI
        // comes first and closes nothing, so it is dropped; the FSI is still open at the end and
        // gets a PDI of its own.
        QTest::newRow("close before open")
            << (kPdi + QStringLiteral("x") + kFsi) << isolated(QStringLiteral("x") + kFsi + kPdi);
        // Line and paragraph breaks: a paragraph separator would end the isolate from inside.
        const QString arabic = QStringLiteral("عربي");
        // Each of these characters has to become one space. The row is named after its code, for
        // example "break U+000A" for the line feed.
        for (const char16_t separator : {u'\n', u'\r', u'\x1c', u'\x1d', u'\x1e', u'\x85', u'\u2028', u'\u2029'})
            QTest::addRow("break U+%04X", unsigned(separator))
                << (QStringLiteral("a") + QChar(separator) + arabic) << isolated(QStringLiteral("a ") + arabic);
        // The pair CR LF gives one space, while two line feeds in the next row give two: breaks
        // are replaced one by one and not merged.
        QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << isolated(QStringLiteral("a b"));
        QTest::newRow("breaks in a row") << QStringLiteral("a\n\nb") << isolated(QStringLiteral("a  b"));
        // A paragraph separator ends all open isolates, the inner one as well as ours. It becomes
        // a space, and the RLI that the value left open is then closed before our own mark.
        QTest::newRow("break inside an inner isolate")
            << (kRli + QStringLiteral("x\u2029y")) << isolated(kRli + QStringLiteral("x y") + kPdi);
    }
    // Whatever the value holds, our closing mark ends our isolate and nothing after it stays inside.
    void isolateBalancesMarks() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(isolate(value), expected);
    }

    // Where the text decides, the fallback is the opposite of the expected direction, so merely
    // returning the fallback would fail. Where the text has no say, the two are equal.
    void textDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("fallback");
        QTest::addColumn<Qt::LayoutDirection>("expected");
        const auto ltr = Qt::LeftToRight;
        const auto rtl = Qt::RightToLeft;
        QTest::newRow("arabic") << QStringLiteral("لديك حصة جديدة.") << ltr << rtl;
        QTest::newRow("english") << QStringLiteral("New class.") << rtl << ltr;
        // Digits, spaces and the hyphen are not strong characters in Unicode's terms, so they do
        // not set a direction.
        QTest::newRow("digits only: the page's") << QStringLiteral("15000 - 20") << rtl << rtl;
        QTest::newRow("digits then arabic") << QStringLiteral("10 أسئلة") << ltr << rtl;
        QTest::newRow("empty: the page's") << QString() << ltr << ltr;
        // The Arabic word stands inside an isolate and is skipped; the first letter that counts is
        // the "q" of "questions".
        QTest::newRow("english words around an arabic value")
            << filled(QStringLiteral("%1 - 10 questions"), {QStringLiteral("الرياضيات")}) << rtl << ltr;
        // Both values are skipped in the same way, and the Arabic letters after them decide.
        QTest::newRow("arabic words around a latin value")
            << filled(QStringLiteral("%1 — %2 ر.ي"), {QStringLiteral("Grade 7"), QStringLiteral("15000")}) << ltr
            << rtl;
        QTest::newRow("only isolated values: the page's")
            << filled(QStringLiteral("%1"), {QStringLiteral("abc")}) << rtl << rtl;
        // Two letters of the Adlam script, which runs right to left. Each takes two UTF-16 units,
        // so looking at single QChars would find surrogates and no direction.
        QTest::newRow("letter outside the basic plane") << QString::fromUcs4(U"\U0001E900\U0001E901") << ltr << rtl;
        // The first line has digits only, so the page's direction holds. Were the search to go on
        // past the break, "abc" would give left to right.
        QTest::newRow("first line decides") << QStringLiteral("123\nabc") << rtl << rtl;
    }
    void textDirection() {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, fallback);
        QFETCH(Qt::LayoutDirection, expected);
        // Within the class the plain name means this test slot; the leading "::" reaches the
        // function under test.
        QCOMPARE(::textDirection(text, fallback), expected);
    }

    // The last column lists words by where they are seen, starting at the left edge, and not in
    // the order in which they are read.
    void paintedLineOrder_data() {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("leftToRight");
        const auto ltr = Qt::LeftToRight;
        const auto rtl = Qt::RightToLeft;
        // The exam card on an English page: an Arabic subject and teacher around an English sentence.
        QTest::newRow("arabic values in english text")
            << ltr
            << filled(QStringLiteral("%1 - %2 questions - %3"),
                      {QStringLiteral("الرياضيات"), QStringLiteral("10"), QStringLiteral("خالد")})
            << QStringList{QStringLiteral("الرياضيات"), QStringLiteral("10"), QStringLiteral("questions"),
                           QStringLiteral("خالد")};
        // The line runs right to left, so Math, first in the text, is seen at the far right and
        // Smith at the far left. The 10 comes before its noun in the text and therefore stands to
        // the right of it.
        QTest::newRow("latin values in arabic text")
            << rtl
            << filled(QStringLiteral("%1 - %2 أسئلة - %3"),
                      {QStringLiteral("Math"), QStringLiteral("10"), QStringLiteral("Smith")})
            << QStringList{QStringLiteral("Smith"), QStringLiteral("أسئلة"), QStringLiteral("10"),
                           QStringLiteral("Math")};
        QTest::newRow("latin value and a number in arabic text")
            << rtl << filled(QStringLiteral("%1 — %2 ر.ي"), {QStringLiteral("Grade 7"), QStringLiteral("15000")})
            << QStringList{QStringLiteral("ر.ي"), QStringLiteral("15000"), QStringLiteral("Grade")};
        // The line as a whole runs left to right, but the two words of the isolated value run
        // right to left between themselves, so the second of them is seen first.
        QTest::newRow("arabic value and a number in english text")
            << ltr << filled(QStringLiteral("%1 — %2 YER"), {QStringLiteral("الصف السابع"), QStringLiteral("15000")})
            << QStringList{QStringLiteral("السابع"), QStringLiteral("الصف"), QStringLiteral("15000"),
                           QStringLiteral("YER")};
        // The full stop shows which direction was used. Laid out right to left it ends the
        // sentence at the far left; with the page's direction it would jump to the right, next to
        // the first word.
        QTest::newRow("arabic sentence on an english page")
            << ltr << QStringLiteral("لديك حصة جديدة.")
            << QStringList{QStringLiteral("."), QStringLiteral("جديدة"), QStringLiteral("لديك")};
        // The mirror case: with the page's direction the full stop would be seen to the left of
        // "New".
        QTest::newRow("english sentence on an arabic page")
            << rtl << QStringLiteral("New class at 5 pm.")
            << QStringList{QStringLiteral("New"), QStringLiteral("5"), QStringLiteral("pm"), QStringLiteral(".")};
    }
    // A line drawn through drawOutsideLine shows its words in reading order on either page.
    void paintedLineOrder() {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(QStringList, leftToRight);
        TextRunRecorder device;
        {
            // The inner block ends the painter, and with it the painting, before the recorder is
            // read.
            QPainter painter(&device);
            // The painter has the page's direction, as it would in a widget there, so the text's
            // own direction has to be set against it.
            painter.setLayoutDirection(page);
            painter.setFont(qApp->font());
            drawOutsideLine(&painter, QRect(100, 100, 900, 40), text, page);
        }
        QVERIFY(!device.runs().isEmpty());
        // The recorder returns the given words in the order in which they were drawn, so a correct
        // line gives back the list unchanged.
        QCOMPARE(device.leftToRight(leftToRight), leftToRight);
    }

    void lineAlignment_data() {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineAlignment>("alignment");
        QTest::addColumn<int>("edge"); // -1: at the left edge, 1: at the right edge, 0: centred
        const auto ltr = Qt::LeftToRight;
        const auto rtl = Qt::RightToLeft;
        const QString arabic = QStringLiteral("لديك حصة جديدة.");
        const QString english = QStringLiteral("New class.");
        // pageStart follows the page and textStart the text. The Arabic line on an English page
        // stands at the left with the first and at the right with the second; the English line on
        // an Arabic page does the opposite.
        QTest::newRow("arabic, english page start") << ltr << arabic << LineAlignment::pageStart << -1;
        QTest::newRow("english, arabic page start") << rtl << english << LineAlignment::pageStart << 1;
        QTest::newRow("arabic, its own start") << ltr << arabic << LineAlignment::textStart << 1;
        QTest::newRow("english, its own start") << rtl << english << LineAlignment::textStart << -1;
        QTest::newRow("centred") << rtl << english << LineAlignment::centre << 0;
    }
    void lineAlignment() {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(LineAlignment, alignment);
        QFETCH(int, edge);
        TextRunRecorder device;
        const QRect rect(100, 100, 900, 40);
        {
            QPainter painter(&device);
            painter.setLayoutDirection(page);
            painter.setFont(qApp->font());
            drawOutsideLine(&painter, rect, text, page, alignment);
        }
        const auto [left, right] = device.extent();
        QVERIFY(right > left);
        // The ink of a glyph need not begin or end exactly at the edge of its box, so small
        // differences are let through.
        const qreal slack = 2;
        // Only the edge the line is tied to is checked, as the other depends on the width of the
        // text. QRect::right() is left + width - 1, here 999, so the real edge is 1000.
        // center().x() is rounded down to 549 while the real middle is 550, hence the additional
        // pixel for centred lines.
        if (edge < 0)
            QVERIFY2(std::abs(left - rect.left()) <= slack, qPrintable(QString::number(left)));
        else if (edge > 0)
            QVERIFY2(std::abs(right - (rect.right() + 1)) <= slack, qPrintable(QString::number(right)));
        else
            QVERIFY(std::abs((left + right) / 2 - rect.center().x()) <= slack + 1);
    }

    // A long line is cut at its logical end: on an English page an Arabic text loses its last words, and the
    // ellipsis stands at its left.
    void longLineElidedAtItsEnd() {
        // Far wider than the 200 pixels of the rect below, so the line has to be cut.
        const QString text = QStringLiteral("وصل إشعار جديد من المدرس حول الحصة القادمة وموعد الاختبار الأسبوعي");
        TextRunRecorder device;
        const QRect rect(0, 0, 200, 40);
        {
            QPainter painter(&device);
            painter.setLayoutDirection(Qt::LeftToRight);
            painter.setFont(qApp->font());
            drawOutsideLine(&painter, rect, text, Qt::LeftToRight);
        }
        // leftOf() has a value only for a word that was drawn: the first word must have one, the
        // last must not.
        QVERIFY(device.leftOf(QStringLiteral("وصل")));
        QVERIFY(!device.leftOf(QStringLiteral("الأسبوعي")));
        const QStringList order = device.leftToRight({QStringLiteral("…"), QStringLiteral("وصل")});
        QCOMPARE(order, (QStringList{QStringLiteral("…"), QStringLiteral("وصل")}));
        // Cutting the line must also make it fit: rect.right() is 199 here, so ink up to 201 is
        // accepted.
        QVERIFY(device.extent().second <= rect.right() + 2);
    }

    // A card's title and detail, painted by the delegate itself, each in its own order.
    void cardLinesFollowTheirOwnDirection() {
        // One empty row is enough. The delegate gets its content from the function passed to it,
        // which returns the same card whatever the index.
        QStandardItemModel model(1, 1);
        CardDelegate delegate([](const QModelIndex&) {
            CardContent card;
            card.icon = QStringLiteral("quiz");
            card.title = QStringLiteral("اختبار الكسور.");
            card.subtitle = filled(QStringLiteral("%1 - %2 questions - %3"),
                                   {QStringLiteral("الرياضيات"), QStringLiteral("10"), QStringLiteral("خالد")});
            card.actionText = QStringLiteral("Start");
            card.actionEnabled = true;
            return card;
        });
        // There is no view to fill in the option, so its fields are set by hand. The metrics have
        // to be made from the font explicitly, since setting the font does not update them.
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 800, 96);
        option.direction = Qt::LeftToRight;
        option.font = qApp->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.palette = qApp->palette();
        TextRunRecorder device;
        {
            QPainter painter(&device);
            painter.setLayoutDirection(Qt::LeftToRight);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        // The title runs right to left, so its end, the full stop, is seen first from the left.
        // The detail below takes its direction from the English word outside the isolates and runs
        // left to right.
        const QStringList title{QStringLiteral("."), QStringLiteral("الكسور"), QStringLiteral("اختبار")};
        QCOMPARE(device.leftToRight(title), title);
        const QStringList detail{QStringLiteral("الرياضيات"), QStringLiteral("10"), QStringLiteral("questions"),
                                 QStringLiteral("خالد")};
        QCOMPARE(device.leftToRight(detail), detail);
        // Both lines start at the page's start edge, beside the icon, whatever their own direction.
        const auto titleLeft = device.leftOf(QStringLiteral("."));
        // The leftmost word of each line gives its left edge: the full stop for the title, the
        // subject's name for the detail. Both positions are optional and are checked before they
        // are compared.
        const auto detailLeft = device.leftOf(QStringLiteral("الرياضيات"));
        QVERIFY(titleLeft && detailLeft);
        QVERIFY2(std::abs(*titleLeft - *detailLeft) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(*titleLeft).arg(*detailLeft)));
    }

    // The loop adds both texts twice, once for a plain label and once for a selectable one; a
    // mixed sentence follows as a fifth row.
    void labelsFollowTheirOwnDirection_data() {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("leftToRight");
        const QStringList arabicOrder{QStringLiteral("."), QStringLiteral("جديدة"), QStringLiteral("لديك")};
        const QStringList englishOrder{QStringLiteral("New"), QStringLiteral("pm"), QStringLiteral(".")};
        for (const bool selectable : {false, true}) {
            const char* kind = selectable ? "selectable " : "";
            QTest::addRow("%sarabic text on an english page", kind)
                << Qt::LeftToRight << selectable << QStringLiteral("لديك حصة جديدة.") << arabicOrder;
            QTest::addRow("%senglish text on an arabic page", kind)
                << Qt::RightToLeft << selectable << QStringLiteral("New class at 5 pm.") << englishOrder;
        }
        // The Arabic word before the isolate sets the direction and stands at the right, while
        // "Math 2" keeps its own order to the left of it.
        QTest::newRow("arabic sentence with a latin value")
            << Qt::LeftToRight << false << filled(QStringLiteral("اختبار: %1"), {QStringLiteral("Math 2")})
            << QStringList{QStringLiteral("Math"), QStringLiteral("2"), QStringLiteral("اختبار")};
    }
    // A label of outside text lays it out by the text's own direction on either page, selectable or not (Qt
    // does it: the label's text decides, not the widget's direction).
    void labelsFollowTheirOwnDirection() {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(bool, selectable);
        QFETCH(QString, text);
        QFETCH(QStringList, leftToRight);
        QWidget window;
        window.setLayoutDirection(page);
        QLabel* label = plainLabel(text, &window);
        if (selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->resize(600, 40);
        TextRunRecorder device;
        // render() draws the label straight into the recorder, so the window need not be shown.
        label->render(&device);
        QCOMPARE(device.leftToRight(leftToRight), leftToRight);
    }

    // A label lined up at the page's start sits at that edge whatever its text's direction, selectable (a text
    // document inside) or not, and moves to the other edge when the page's direction changes.
    void labelsAtPageStart_data() {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<QString>("text");
        for (const bool selectable : {false, true}) {
            const char* kind = selectable ? "selectable " : "";
            QTest::addRow("%sarabic text on an english page", kind)
                << Qt::LeftToRight << selectable << QStringLiteral("بيئة تجريبية: تعود البيانات إلى حالتها الأولى.");
            QTest::addRow("%senglish text on an arabic page", kind)
                << Qt::RightToLeft << selectable << QStringLiteral("Maintenance tonight.");
        }
    }
    void labelsAtPageStart() {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(bool, selectable);
        QFETCH(QString, text);
        // Uses a new recorder for each call, so that the second measurement holds no runs from the
        // first.
        const auto extent = [](QLabel* label) {
            TextRunRecorder device;
            label->render(&device);
            return device.extent();
        };
        const qreal slack = 4;
        QWidget window;
        window.setLayoutDirection(page);
        QLabel* label = plainLabel(text, &window);
        // Tied to `selectable`, so the rows cover a single unwrapped line as well as a wrapped
        // text document.
        label->setWordWrap(selectable);
        if (selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Called once and not repeated after the window is turned round below, so the alignment
        // has to follow the page by itself.
        alignAtPageStart(label);
        label->resize(700, 60);
        // The extent is in the label's own coordinates, from 0 at the left to its width of 700 at
        // the right.
        auto [left, right] = extent(label);
        QVERIFY(right > left);
        if (page == Qt::LeftToRight)
            QVERIFY2(left <= slack, qPrintable(QString::number(left)));
        else
            QVERIFY2(right >= label->width() - slack, qPrintable(QString::number(right)));

        // The label has no direction of its own and takes over the window's. The expected edge is
        // now the opposite one: an English text that began at the right on an Arabic page has to
        // move to the left, though its own direction is unchanged.
        window.setLayoutDirection(page == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        std::tie(left, right) = extent(label);
        if (page == Qt::LeftToRight)
            QVERIFY2(right >= label->width() - slack, qPrintable(QString::number(right)));
        else
            QVERIFY2(left <= slack, qPrintable(QString::number(left)));
    }
};

QTEST_MAIN(TestBidiText)
#include "tst_bidi_text.moc"
