/*
 * Checks the exam result page and the cancelled exam page as widgets, from the values handed to
 * them to what they show and where they lead. Each test sets up a router with the outcome route
 * pushed over the student home, then builds the page itself with fromExtra and the same router.
 * Labels and buttons are found by object name, and navigation is judged by the router's location.
 * The page theme must be set before a page is built, so it is applied once at the start.
 */
#include "core/i18n/app_translations.h"
#include "core/router/app_router.h"
#include "core/router/route_guard.h"
#include "features/monitoring/ui/exam_outcome_screens.h"
#include "tests/support/page_test.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A signed-in student.
class StudentGuard : public RouteGuard {
public:
    std::optional<RouteUser> signedInUser() const override {
        return RouteUser{u"student"_s, u"/student"_s, false, false};
    }
};

// A router standing on the student home with the outcome page of `path` pushed over it.
struct OutcomeRoute {
    StudentGuard guard;
    // Members are built in declaration order, so the guard has to stand above the router that is
    // constructed from it.
    AppRouter router{guard};
    explicit OutcomeRoute(const QString& path) {
        // The home goes in first so that leaving the pushed page has a place to land.
        router.go(u"/student"_s);
        router.push(path);
    }
};

// The name must belong to a QLabel under the page, since the result of findChild is used
// unchecked.
QColor textColour(QWidget* page, const char* name) {
    return page->findChild<QLabel*>(QLatin1String(name))->palette().color(QPalette::WindowText);
}

} // namespace

class TestExamOutcomeScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void result_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("total");
        // An invalid QVariant means the caller gave no verdict and the page decides from the
        // score; a valid one is taken as it is.
        QTest::addColumn<QVariant>("passed");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("shownPassed");
        QTest::newRow("7 of 9") << 7 << 9 << QVariant() << u"78%"_s << true;
        QTest::newRow("4 of 9") << 4 << 9 << QVariant() << u"44%"_s << false;
        QTest::newRow("half passes") << 1 << 2 << QVariant() << u"50%"_s << true;
        // A total of zero must give 0% and a fail, with no division by it.
        QTest::newRow("0 of 0") << 0 << 0 << QVariant() << u"0%"_s << false;
        QTest::newRow("half a percent rounds up") << 1 << 200 << QVariant() << u"1%"_s << false;
        // Halves that binary floating point holds just below .5.
        QTest::newRow("23 of 40 is 57.5") << 23 << 40 << QVariant() << u"58%"_s << true;
        QTest::newRow("29 of 200 is 14.5") << 29 << 200 << QVariant() << u"15%"_s << false;
        QTest::newRow("113 of 200 is 56.5") << 113 << 200 << QVariant() << u"57%"_s << true;
        // 12.5 is exact in binary, so this row tells rounding half up (13) from rounding half to
        // even (12).
        QTest::newRow("1 of 8 is 12.5") << 1 << 8 << QVariant() << u"13%"_s << false;
        // The verdict follows the rounded percentage: 49.5 becomes 50, which is enough to pass.
        QTest::newRow("99 of 200 is 49.5 and passes") << 99 << 200 << QVariant() << u"50%"_s << true;
        QTest::newRow("just under a half rounds down") << 2 << 3 << QVariant() << u"67%"_s << true;
        // Multiplying this score by 100 does not fit in a 32-bit int, so the page needs wider
        // arithmetic.
        QTest::newRow("huge totals stay exact") << 2147483647 << 2147483647 << QVariant() << u"100%"_s << true;
        QTest::newRow("given fail wins") << 10 << 10 << QVariant(false) << u"100%"_s << false;
        QTest::newRow("given pass wins") << 0 << 10 << QVariant(true) << u"0%"_s << true;
    }
    void result() {
        QFETCH(int, score);
        QFETCH(int, total);
        QFETCH(QVariant, passed);
        QFETCH(bool, shownPassed);
        OutcomeRoute route(u"/exam-result"_s);
        QVariantMap extra{{u"subject"_s, u"العلوم"_s}, {u"score"_s, score}, {u"total"_s, total}};
        if (passed.isValid())
            extra.insert(u"passed"_s, passed);
        // Declared after the route, so the page is destroyed while its router still exists.
        std::unique_ptr<ExamResultScreen> page(ExamResultScreen::fromExtra(route.router, extra));
        QTEST(page->findChild<QLabel*>(u"percentLabel"_s)->text(), "percent");
        QCOMPARE(page->passed(), shownPassed);
        auto* icon = page->findChild<QLabel*>(u"outcomeIcon"_s);
        QCOMPARE(icon->text(), shownPassed ? u"check_circle"_s : u"error"_s);
        QCOMPARE(icon->palette().color(QPalette::WindowText),
                 QColor::fromRgba(shownPassed ? ExamResultScreen::kPassColour : ExamResultScreen::kFailColour));
        // The marks U+2068 and U+2069 isolate the subject, so its own text direction cannot
        // reorder the sentence around it.
        QCOMPARE(page->findChild<QLabel*>(u"detailLabel"_s)->text(),
                 u"%1 من %2 إجابات صحيحة في اختبار \u2068العلوم\u2069"_s.arg(score).arg(total));
    }

    void resultGoesHomeOrBack() {
        OutcomeRoute route(u"/exam-result"_s);
        // Empty extras must still give a usable page.
        std::unique_ptr<ExamResultScreen> page(ExamResultScreen::fromExtra(route.router, {}));
        page->show();
        QTest::keyClick(page.get(), Qt::Key_Escape);
        QCOMPARE(route.router.location(), u"/student"_s);

        // The page object outlives the navigation, so pushing the route again lets the same page
        // be left a second time, now by its button.
        route.router.push(u"/exam-result"_s);
        QTest::mouseClick(page->findChild<QPushButton*>(u"homeButton"_s), Qt::LeftButton);
        QCOMPARE(route.router.location(), u"/student"_s);
        // One entry left means the button returned to the existing home and did not stack another
        // on it.
        QCOMPARE(route.router.stack().size(), std::size_t(1));
    }

    void cancelledRefusesBack() {
        OutcomeRoute route(u"/exam-cancelled"_s);
        std::unique_ptr<RedExamCancelledScreen> page(
            RedExamCancelledScreen::fromExtra(route.router, {{u"subject"_s, u"<b>الفيزياء</b>"_s}}));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCOMPARE(page->palette().color(QPalette::Window), QColor::fromRgba(RedExamCancelledScreen::kPageColour));
        QCOMPARE(textColour(page.get(), "headline"), QColor(Qt::white));
        // Subjects are shown as sent, never as markup.
        auto* subject = page->findChild<QLabel*>(u"subjectLabel"_s);
        QCOMPARE(subject->text(), u"اختبار: \u2068<b>الفيزياء</b>\u2069"_s);
        QCOMPARE(subject->textFormat(), Qt::PlainText);

        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back, Qt::Key_Backspace})
            QTest::keyClick(page.get(), key);
        QCOMPARE(route.router.location(), u"/exam-cancelled"_s);
        // Return shows that the page does receive keys, so the unchanged location above comes from
        // refusing them.
        QTest::keyClick(page.get(), Qt::Key_Return);
        QCOMPARE(route.router.location(), u"/student"_s);
    }

    void pictures_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << u"ar"_s;
        QTest::newRow("en") << u"en"_s;
    }
    // For looking at the pages (QUORVANE_SCREENSHOTS).
    void pictures() {
        QFETCH(QString, language);
        usePageTheme(language);
        AppTranslations translations;
        translations.apply(language, language == u"ar"_s);
        OutcomeRoute route(u"/exam-result"_s);
        const QVariantMap extra{{u"subject"_s, u"الرياضيات"_s}, {u"score"_s, 7}, {u"total"_s, 9}};
        std::unique_ptr<ExamResultScreen> result(ExamResultScreen::fromExtra(route.router, extra));
        result->resize(1280, 720);
        result->show();
        keepPicture(result.get(), u"exam_result_"_s + language);
        // Takes the same extras as the result page, though only the subject is checked for it
        // elsewhere.
        std::unique_ptr<RedExamCancelledScreen> cancelled(RedExamCancelledScreen::fromExtra(route.router, extra));
        cancelled->resize(1280, 720);
        cancelled->show();
        keepPicture(cancelled.get(), u"exam_cancelled_"_s + language);
        // The theme outlasts this function, so the default is put back for whatever runs next.
        usePageTheme();
    }
};

QTEST_MAIN(TestExamOutcomeScreens)
#include "tst_exam_outcome_screens.moc"
