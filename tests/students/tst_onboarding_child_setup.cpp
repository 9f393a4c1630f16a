/*
 * Drives the page on which a parent adds a child, with clicks and key presses against a scripted
 * HTTP server, and checks what it shows, what it sends and where the router ends up. The page asks
 * for its programs without being told to, so the server's answers are registered before open() is
 * called. From then on programsSettled marks the end of each program request, and the tests wait
 * for its running count before they read the list. Saving is followed through the POST that was
 * recorded, the error label and the router's location. The session and the router are built anew
 * for each test, and the page under test is created directly rather than by the router.
 */
#include "core/components/ui/busy_button.h"
#include "core/components/ui/content_list_view.h"
#include "core/router/app_router.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/auth/ui/choice_chip_tile.h"
#include "features/students/models/eligible_program_list_model.h"
#include "features/students/ui/onboarding_child_setup_screen.h"
#include "features/students/ui/program_card_delegate.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kPrograms = QStringLiteral("/programs/eligible");
const QString kStudents = QStringLiteral("/students");

// Ids start at 0 and titles at 1, and the ids are the same in every call. Two pages made here
// therefore share their ids, and the tests that expect 40 rows rely on the list not merging rows
// by id. Pages are told apart by count or by prefix.
QJsonArray programs(int count, const QString& prefix = QStringLiteral("برنامج")) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p-%1").arg(i)},
                                {QStringLiteral("title"), QStringLiteral("%1 %2").arg(prefix).arg(i + 1)},
                                {QStringLiteral("gradeLevel"), QStringLiteral("الصف السابع")},
                                {QStringLiteral("price"), 15000}});
    }
    return list;
}

// A fixed answer to a save, not an echo of the request: it says seventh grade even when
// savesAndGoesHome has sent the ninth. Only the id is compared, as proof that the active child
// comes from the answer.
QJsonObject createdChild() {
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("c-9")},
                       {QStringLiteral("name"), QStringLiteral("أحمد عبدالله")},
                       {QStringLiteral("gradeLevel"), QStringLiteral("الصف السابع")},
                       {QStringLiteral("gender"), QStringLiteral("ذكر")},
                       {QStringLiteral("curriculum"), QStringLiteral("عربي")},
                       {QStringLiteral("academicId"), QStringLiteral("QRV-100009")},
                       {QStringLiteral("dynamicAccessCode"), QStringLiteral("123123")}};
}
} // namespace

class TestOnboardingChildSetup : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    // Built from the fixture's auth, so it is declared after the fixture and reset before it.
    std::unique_ptr<AppRouter> _router;

    HttpFake& server() { return _fixture->server; }

    // The caller owns the page. It is destroyed when the test function returns, which is before
    // cleanup takes away the router and the services it holds on to. It has to be shown because
    // isVisible() is false for a child of a hidden window, and several tests check isVisible().
    std::unique_ptr<OnboardingChildSetupScreen> open(bool addingChild) {
        auto page = std::make_unique<OnboardingChildSetupScreen>(*_fixture->auth, *_fixture->studentsService, *_router,
                                                                 addingChild);
        page->resize(1280, 720);
        page->show();
        return page;
    }
    // The titles the list shows.
    static QStringList titles(OnboardingChildSetupScreen* page) {
        QStringList shown;
        // Goes through the model attached to the view, so a list that was filled but never
        // connected to the view would not pass.
        const QAbstractItemModel* rows = page->findChild<ContentListView*>(QStringLiteral("programList"))->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            shown << rows->index(row, 0).data().toString();
        return shown;
    }
    // Sets the text as it is, spaces included, with no key events. The tests depend on that to
    // hand over untidy names.
    static void fill(QWidget* page, const QString& child, const QString& guardian) {
        auto* childField = page->findChild<QLineEdit*>(QStringLiteral("childNameField"));
        auto* guardianField = page->findChild<QLineEdit*>(QStringLiteral("guardianNameField"));
        childField->setText(child);
        guardianField->setText(guardian);
    }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void init() {
        _fixture = std::make_unique<AuthFixture>();
        // The session is set before the router is built, so the first navigation below already
        // finds a signed-in parent.
        _fixture->auth->applyForTesting(AuthStatus::authenticated, UserRole::parent, false, false);
        _router = buildAppRouter(*_fixture->auth);
        _router->go(QStringLiteral("/onboarding-child"));
    }

    void cleanup() {
        // The router goes first because it was built from the auth object in the fixture.
        _router.reset();
        _fixture.reset();
    }

    // The first load asks for the default choices; a full page offers more, which appends page 2.
    void programsPageByPage() {
        server().on("GET", kPrograms, [](const HttpFake::Request& request) {
            const int page = request.query.queryItemValue(QStringLiteral("page")).toInt();
            // Page 2 has 19 programs, one short of a full page, and another title prefix, so its
            // rows can be recognised at the end of the list.
            return HttpFake::data(page == 1 ? programs(20) : programs(19, QStringLiteral("تابع")));
        });
        auto page = open(false);
        // Attaching the spy after open() still catches the first answer, since that arrives only
        // once QTRY_COMPARE runs the event loop.
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        QTRY_COMPARE(settled.count(), 1);
        const HttpFake::Request first = server().requestsTo("GET", kPrograms).first();
        QCOMPARE(first.query.queryItemValue(QStringLiteral("gradeLevel"), QUrl::FullyDecoded),
                 QStringLiteral("الصف السابع"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("gender"), QUrl::FullyDecoded), QStringLiteral("ذكر"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("curriculum"), QUrl::FullyDecoded), QStringLiteral("عربي"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("20"));
        QCOMPARE(titles(page.get()).size(), 20);
        auto* more = page->findChild<QPushButton*>(QStringLiteral("moreProgramsButton"));
        QVERIFY(more->isVisible());
        const QModelIndex firstCard = page->programs()->index(0, 0);
        // The expected text wraps the grade and the price each in U+2068 and U+2069, the Unicode
        // isolates that keep the digits and the Arabic words from reordering one another. The
        // price came as the number 15000 and must show no decimals.
        QCOMPARE(ProgramCardDelegate::detailText(firstCard.data(EligibleProgramListModel::GradeLevelRole).toString(),
                                                 firstCard.data(EligibleProgramListModel::PriceRole).toString()),
                 QStringLiteral("\u2068الصف السابع\u2069 — \u206815000\u2069 ر.ي"));
        keepPicture(page.get(), QStringLiteral("onboarding_child"));
        // The whole page, not just the window's worth of it.
        page->resize(1280, 1900);
        keepPicture(page.get(), QStringLiteral("onboarding_child_full"));
        // Back to the usual window size, so the click below happens in the same layout as in the
        // other tests.
        page->resize(1280, 720);

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(server().requestsTo("GET", kPrograms).last().query.queryItemValue(QStringLiteral("page")),
                 QStringLiteral("2"));
        // 20 rows and 19 more make 39. The last title proves that page 2 was put after page 1 and
        // not before it.
        QCOMPARE(titles(page.get()).size(), 39);
        QCOMPARE(titles(page.get()).last(), QStringLiteral("تابع 19"));
        // Nineteen is less than a page: nothing more to ask for.
        QVERIFY(!more->isVisible());
    }

    // A failed "more" keeps the list and asks for the same page next time rather than skipping it.
    void failedMoreRetriesTheSamePage() {
        int calls = 0;
        server().on("GET", kPrograms, [&calls](const HttpFake::Request&) {
            ++calls;
            // Call 1 is page 1, call 2 is the failing page 2, and call 3 has to be page 2 again.
            if (calls == 2)
                return HttpFake::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("تعطل مؤقت")}});
            return HttpFake::data(programs(20));
        });
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        QTRY_COMPARE(settled.count(), 1);
        auto* more = page->findChild<QPushButton*>(QStringLiteral("moreProgramsButton"));
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("programsError"))->text(), QStringLiteral("تعطل مؤقت"));
        QCOMPARE(titles(page.get()).size(), 20);
        // The button is the way to retry, so an error must not hide it. The 20 rows already loaded
        // stay as well.
        QVERIFY(more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(server().requestsTo("GET", kPrograms).last().query.queryItemValue(QStringLiteral("page")),
                 QStringLiteral("2"));
        QCOMPARE(titles(page.get()).size(), 40);
        // A later success also has to take the old message away.
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("programsError"))->isHidden());
    }

    // Switching gender while the first answer is still on its way: only the new choice's programs show.
    void latestRequestWins() {
        server().on("GET", kPrograms, [](const HttpFake::Request& request) {
            const QString gender = request.query.queryItemValue(QStringLiteral("gender"), QUrl::FullyDecoded);
            // The titles carry the gender and the counts differ, 3 against 2, so a mix of both
            // answers would show up in the comparison at the end.
            HttpFake::Reply reply = HttpFake::data(programs(gender == QStringLiteral("ذكر") ? 3 : 2, gender));
            // The page starts with this gender, so the slow answer belongs to the request made on
            // opening and comes in after the one for the click.
            if (gender == QStringLiteral("ذكر"))
                reply.delay = 300ms;
            return reply;
        });
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        auto* female = page->findChild<ChoiceChipTile*>(QStringLiteral("genderFemale"));
        QTest::mouseClick(female, Qt::LeftButton);
        // The two tiles exclude each other: choosing one has to clear the other without a second
        // click.
        QVERIFY(female->isSelected());
        QVERIFY(!page->findChild<ChoiceChipTile*>(QStringLiteral("genderMale"))->isSelected());
        // The request that was replaced counts as well, so after two signals the late answer can
        // no longer change the list.
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(titles(page.get()), (QStringList{QStringLiteral("أنثى 1"), QStringLiteral("أنثى 2")}));
        QVERIFY(!page->isLoadingPrograms());
    }

    // Page 2 is loaded first so that starting over can be seen: 20 rows are left, where an
    // appended page would have given 60.
    void f5ReloadsFromTheFirstPage() {
        server().on("GET", kPrograms, [](const HttpFake::Request&) { return HttpFake::data(programs(20)); });
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        QTRY_COMPARE(settled.count(), 1);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("moreProgramsButton")), Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(titles(page.get()).size(), 40);
        page->activateWindow();
        // F5 is pressed inside a text field that has the focus, so the key must work while a name
        // is being typed.
        page->findChild<QLineEdit*>(QStringLiteral("childNameField"))->setFocus();
        QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("childNameField")), Qt::Key_F5);
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(server().requestsTo("GET", kPrograms).last().query.queryItemValue(QStringLiteral("page")),
                 QStringLiteral("1"));
        QCOMPARE(titles(page.get()).size(), 20);
    }

    // A page with something other than programs in it fails as a whole: the list stays as it was.
    void brokenPageKeepsTheList() {
        int calls = 0;
        server().on("GET", kPrograms, [&calls](const HttpFake::Request&) {
            ++calls;
            QJsonArray page = programs(20);
            // Entry 3 becomes a number while the other 19 stay valid. None of them may be added,
            // so the list keeps its 20 rows from page 1.
            if (calls == 2)
                page.replace(3, 42);
            return HttpFake::data(page);
        });
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        QTRY_COMPARE(settled.count(), 1);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("moreProgramsButton")), Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 2);
        // The answer had status 200 and no message of its own, so the general text is shown;
        // failedMoreRetriesTheSamePage covers the case where the server's message is used.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("programsError"))->text(), kUnexpectedErrorText);
        QCOMPARE(titles(page.get()).size(), 20);
        // The page number stays at the last page that was accepted.
        QCOMPARE(page->page(), 1);
    }

    // An answer with no programs is a success with its own label, not an error. Zero rows are also
    // less than a full page, so there is nothing more to offer.
    void emptyList() {
        server().onJson("GET", kPrograms, 200, QJsonObject{{QStringLiteral("data"), QJsonArray()}});
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("programsEmpty"))->isVisible());
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("moreProgramsButton"))->isVisible());
    }

    // The child's name is measured without its outer spaces: " أ " is three characters long but
    // counts as one letter. The guardian needs four words, and the row with three has a double
    // space on purpose: splitting at each space without dropping empty parts would give four
    // pieces and let it through. A guardian made of spaces only counts as no words at all.
    void refusedLocally_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("guardian");
        QTest::addColumn<QString>("error");
        const QString guardian = QStringLiteral("عبدالله محمد علي الحداد");
        QTest::newRow("one letter") << QStringLiteral(" أ ") << guardian << QStringLiteral("اكتب اسم الطالب");
        QTest::newRow("no child name") << QString() << guardian << QStringLiteral("اكتب اسم الطالب");
        QTest::newRow("three words") << QStringLiteral("أحمد") << QStringLiteral("عبدالله  محمد علي")
                                     << QStringLiteral("اكتب اسم ولي الأمر رباعياً (أربعة أسماء على الأقل)");
        QTest::newRow("no guardian") << QStringLiteral("أحمد") << QStringLiteral("   ")
                                     << QStringLiteral("اكتب اسم ولي الأمر رباعياً (أربعة أسماء على الأقل)");
    }
    void refusedLocally() {
        QFETCH(QString, child);
        QFETCH(QString, guardian);
        QFETCH(QString, error);
        server().onJson("GET", kPrograms, 200, QJsonObject{{QStringLiteral("data"), programs(1)}});
        auto page = open(false);
        QSignalSpy settled(page.get(), &OnboardingChildSetupScreen::programsSettled);
        fill(page.get(), child, guardian);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("finishButton")), Qt::LeftButton);
        // Read straight after the click with no waiting, because the refusal comes from the page
        // itself and not from an answer.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("saveError"))->text(), error);
        QCOMPARE(server().count("POST", kStudents), 0);
        // Lets the program request that began on opening finish before the page is destroyed.
        QTRY_COMPARE(settled.count(), 1);
    }

    // Extra spaces go; the choices and the relation code are sent as they are.
    void savesAndGoesHome() {
        server().onJson("GET", kPrograms, 200, QJsonObject{{QStringLiteral("data"), programs(1)}});
        server().onJson("POST", kStudents, 201, QJsonObject{{QStringLiteral("data"), createdChild()}});
        auto page = open(false);
        QPointer<QWidget> guard(page.get());
        // The choices are made by position: index 1 has to go out as the code MOTHER and index 3
        // of the grades as the ninth grade. Reordering either list therefore breaks the checks
        // below.
        page->findChild<QComboBox*>(QStringLiteral("relationChoice"))->setCurrentIndex(1);
        page->findChild<QComboBox*>(QStringLiteral("gradeChoice"))->setCurrentIndex(3);
        QTest::mouseClick(page->findChild<ChoiceChipTile*>(QStringLiteral("curriculumEnglish")), Qt::LeftButton);
        page->findChild<QLineEdit*>(QStringLiteral("scholarshipField"))->setText(QStringLiteral(" MINHA-2025 "));
        // Outer spaces, runs of spaces and a tab are all in here. Each run has to become one
        // space, so the child's name is sent as two words and the guardian's as four.
        fill(page.get(), QStringLiteral("  أحمد   عبدالله "), QStringLiteral("  عبدالله  محمد\tعلي   الحداد  "));
        // Return in a name field submits the form just as the finish button does in the other
        // tests.
        QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("childNameField")), Qt::Key_Return);
        // The move to /parent comes after the save has been answered, so the recorded request can
        // be read without further waiting.
        QTRY_COMPARE(_router->location(), QStringLiteral("/parent"));
        const QJsonObject sent = server().requestsTo("POST", kStudents).first().json().toObject();
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QStringLiteral("أحمد عبدالله"));
        QCOMPARE(sent.value(QStringLiteral("guardianFullName")).toString(), QStringLiteral("عبدالله محمد علي الحداد"));
        QCOMPARE(sent.value(QStringLiteral("guardianRelation")).toString(), QStringLiteral("MOTHER"));
        QCOMPARE(sent.value(QStringLiteral("gradeLevel")).toString(), QStringLiteral("الصف التاسع"));
        QCOMPARE(sent.value(QStringLiteral("gender")).toString(), QStringLiteral("ذكر"));
        QCOMPARE(sent.value(QStringLiteral("curriculum")).toString(), QStringLiteral("إنجليزي"));
        QCOMPARE(sent.value(QStringLiteral("scholarshipCode")).toString(), QStringLiteral("MINHA-2025"));
        // c-9 occurs only in the server's answer, so the new child must have been taken from there
        // and made the active one.
        QCOMPARE(_fixture->auth->activeChild()->id, QStringLiteral("c-9"));
    }

    // From the parent's dashboard the page closes back to it; a refusal keeps the page and its fields.
    void addingChildClosesOrKeepsFields() {
        server().onJson("GET", kPrograms, 200, QJsonObject{{QStringLiteral("data"), programs(1)}});
        server().onJson("POST", kStudents, 400,
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("كود المنحة الدراسية غير صالح.")}});
        _fixture->auth->applyForTesting(AuthStatus::authenticated, UserRole::parent, false, true);
        _router->go(QStringLiteral("/parent"));
        // Pushed on top of /parent, so that closing the page has something to go back to.
        _router->push(QStringLiteral("/add-child"));
        auto page = open(true);
        QCOMPARE(page->title(), QStringLiteral("إضافة طالب"));
        auto* finish = page->findChild<BusyButton*>(QStringLiteral("finishButton"));
        QCOMPARE(finish->label(), QStringLiteral("إضافة الطالب"));
        fill(page.get(), QStringLiteral("أحمد"), QStringLiteral("عبدالله محمد علي الحداد"));
        QTest::mouseClick(finish, Qt::LeftButton);
        // The server's own message is shown word for word.
        QTRY_COMPARE(page->findChild<QLabel*>(QStringLiteral("saveError"))->text(),
                     QStringLiteral("كود المنحة الدراسية غير صالح."));
        // The button has to be usable again after a refusal, or the second try below could not be
        // made.
        QVERIFY(finish->isEnabled());
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("childNameField"))->text(), QStringLiteral("أحمد"));
        QCOMPARE(_router->location(), QStringLiteral("/add-child"));

        // Takes the place of the 400 registered above for the same method and path, so the same
        // fields now go through on the second click.
        server().onJson("POST", kStudents, 201, QJsonObject{{QStringLiteral("data"), createdChild()}});
        QTest::mouseClick(finish, Qt::LeftButton);
        QTRY_COMPARE(_router->location(), QStringLiteral("/parent"));
        // One entry means that /add-child was taken off the stack. A second /parent put on top
        // would show the same location but leave more entries.
        QCOMPARE(_router->stack().size(), std::size_t(1));
    }
};

// Unlike the model's test, this one needs a full widget application for the page, its clicks and
// its focus.
QTEST_MAIN(TestOnboardingChildSetup)
#include "tst_onboarding_child_setup.moc"
