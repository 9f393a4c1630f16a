// The student home over the sessions hub and a scripted server: what shows while loading, after a failure and
// once loaded, entering a running class (and not a scheduled one), opening an exam with or without an
// unfinished attempt, and pulling the page down to reload.

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/spinner.h"
#include "core/i18n/app_translations.h"
#include "core/router/app_router.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/dashboard/student/ui/student_home_screen.h"
#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/page_test.h"
#include "tests/support/text_runs.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kSessions = QStringLiteral("/sessions/mine");
const QString kExams = QStringLiteral("/exam-engine/available");

// Builds one entry of the sessions answer. Both kinds of class share the same start time, so the
// status is what separates a running class from a waiting one. Without a program the key is left
// out altogether, which exercises the shorter card title.
QJsonObject session(const QString& id, const QString& subject, bool live, bool withProgram = true) {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("subject"), subject);
    json.insert(QStringLiteral("startTime"), QStringLiteral("2026-12-16T10:00:00Z"));
    json.insert(QStringLiteral("status"), live ? QStringLiteral("LIVE") : QStringLiteral("SCHEDULED"));
    // The explicit QString turns the concatenation into a plain string first; with string builders
    // enabled, the + expression would not convert to a JSON value in one step. For s-live this
    // gives room-s-live, which the classroom route is checked for.
    json.insert(QStringLiteral("agoraChannel"), QString(QStringLiteral("room-") + id));
    QJsonObject user;
    user.insert(QStringLiteral("displayName"), QStringLiteral("أ. خالد عمر"));
    QJsonObject teacher;
    teacher.insert(QStringLiteral("user"), user);
    json.insert(QStringLiteral("teacher"), teacher);
    if (withProgram) {
        QJsonObject program;
        program.insert(QStringLiteral("title"), QStringLiteral("رياضيات السابع"));
        json.insert(QStringLiteral("program"), program);
    }
    return json;
}

// A value from the server as the page puts it into a sentence: in first-strong isolate marks.
QString isolated(const QString& value) {
    // The marks are invisible but count as characters, so an expected text without them would fail
    // the comparison. They keep a value's own direction from reordering the words around it.
    return QChar(0x2068) + value + QChar(0x2069);
}

QJsonObject exam(const QString& id, const QString& attempt) {
    QJsonObject json;
    json.insert(QStringLiteral("examId"), id);
    json.insert(QStringLiteral("title"), QStringLiteral("اختبار الرياضيات الأسبوعي"));
    json.insert(QStringLiteral("subject"), QStringLiteral("الرياضيات"));
    json.insert(QStringLiteral("teacherName"), QStringLiteral("أ. خالد عمر"));
    json.insert(QStringLiteral("questionCount"), 10);
    // An exam not yet started has no attemptId key at all, rather than an empty one.
    if (!attempt.isEmpty())
        json.insert(QStringLiteral("attemptId"), attempt);
    return json;
}

// An answer that comes only after the test has looked at the loading state.
HttpFake::Reply slow() {
    HttpFake::Reply reply = HttpFake::data(QJsonArray());
    // The delay leaves time to check the loading state but is far shorter than the default five
    // seconds a QTRY check waits.
    reply.delay = std::chrono::milliseconds(300);
    return reply;
}
} // namespace

// The page holds on to the fixture's auth, the hub and the router, and the hub to the fixture's
// api. init therefore builds them in the order fixture, router, hub, with the page last in open,
// and cleanup takes them apart in reverse.
class TestStudentHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<SessionsHubProvider> _hub;
    std::unique_ptr<StudentHomeScreen> _page;
    bool _assignmentsOpened = false;

    HttpFake& server() { return _fixture->server; }
    // Scripts one case of each kind: row 0 of the sessions is running and has a program, row 1 is
    // scheduled and has none; exam e-1 has an unfinished attempt, e-2 has not. The tests address
    // the cards by these row numbers. Calling it again replaces what was scripted before for the
    // same paths.
    void serveDemo() {
        server().on("GET", kSessions, [](const HttpFake::Request&) {
            return HttpFake::data(
                QJsonArray{session(QStringLiteral("s-live"), QStringLiteral("الرياضيات"), true),
                           session(QStringLiteral("s-next"), QStringLiteral("العلوم"), false, false)});
        });
        server().on("GET", kExams, [](const HttpFake::Request&) {
            return HttpFake::data(QJsonArray{exam(QStringLiteral("e-1"), QStringLiteral("att-1")),
                                             exam(QStringLiteral("e-2"), QString())});
        });
    }
    // Opening the page starts the first load, so a test scripts the server before it calls this.
    void open() {
        _page = std::make_unique<StudentHomeScreen>(*_fixture->auth, *_hub, *_router,
                                                    [this] { _assignmentsOpened = true; });
        _page->resize(1280, 720);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }
    // Finds a widget by its object name. The callers use the result directly, so the names here
    // and in the page have to stay in step.
    template <typename T> T* child(const QString& name) { return _page->findChild<T*>(name); }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }
    // Runs before each test, so every one starts with a signed-in student on /student and a server
    // with nothing scripted by the test before.
    void init() {
        _fixture = std::make_unique<AuthFixture>();
        _fixture->auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        _router = buildAppRouter(*_fixture->auth);
        _router->go(QStringLiteral("/student"));
        _hub = std::make_unique<SessionsHubProvider>(*_fixture->api);
        // Qt Test uses one object for all the tests, so the flag would otherwise carry over from
        // an earlier one.
        _assignmentsOpened = false;
    }
    void cleanup() {
        // The page goes first because it refers to everything released below.
        _page.reset();
        // A load still on its way would outlive the client it calls.
        QTRY_VERIFY(!_hub->isLoading());
        _hub.reset();
        _router.reset();
        _fixture.reset();
    }

    void firstLoadShowsOnlyTheIndicator() {
        // Only the sessions answer is delayed; that alone keeps the hub loading while the checks
        // below run.
        server().on("GET", kSessions, [](const HttpFake::Request&) { return slow(); });
        open();
        QTRY_VERIFY(_hub->isLoading());
        QVERIFY(child<Spinner>(QStringLiteral("sessionsSpinner"))->isVisible());
        // Both lists are still empty here, but only because nothing has arrived; the notes must
        // wait for a real answer.
        QVERIFY(!child<QLabel>(QStringLiteral("noSessionsNote"))->isVisible());
        QVERIFY(!child<QLabel>(QStringLiteral("noExamsNote"))->isVisible());
        QVERIFY(!child<QWidget>(QStringLiteral("sessionsErrorRow"))->isVisible());
        QCOMPARE(_page->title(), QStringLiteral("مرحباً، الطالب"));
        // The hub asked for this user's data once.
        QCOMPARE(_hub->userId(), QStringLiteral("test-user"));
        // The request may reach the server a little after loading is reported, so the count is
        // retried.
        QTRY_COMPARE(server().count("GET", kSessions), 1);
        QTRY_VERIFY(!_hub->isLoading());
    }

    void failedLoadShowsTheErrorRowAndRetries() {
        // The message in the body of the 503 answer is what the error label must show after its
        // own prefix.
        server().onJson("GET", kSessions, 503,
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("الخادم مشغول")}});
        open();
        QTRY_VERIFY(child<QWidget>(QStringLiteral("sessionsErrorRow"))->isVisible());
        QCOMPARE(child<QLabel>(QStringLiteral("sessionsError"))->text(),
                 QStringLiteral("تعذّر تحميل البيانات: ") + isolated(QStringLiteral("الخادم مشغول")));
        QVERIFY(!child<QLabel>(QStringLiteral("noSessionsNote"))->isVisible());
        QVERIFY(!child<QLabel>(QStringLiteral("noExamsNote"))->isVisible());
        QVERIFY(!child<Spinner>(QStringLiteral("sessionsSpinner"))->isVisible());
        keepPicture(_page.get(), QStringLiteral("student_home_error_ar"));
        // The working answers have to be in place before the click, since the retry sends its
        // requests at once.
        serveDemo();
        QTest::mouseClick(child<QPushButton>(QStringLiteral("sessionsRetry")), Qt::LeftButton);
        QTRY_VERIFY(_hub->isLoaded());
        QVERIFY(!child<QWidget>(QStringLiteral("sessionsErrorRow"))->isVisible());
        QCOMPARE(_page->sessionsList()->model()->rowCount(), 2);
    }

    void emptyListsSaySo() {
        // Two forms of nothing are tried, a null data value here and an empty array for the exams;
        // both must end in a note and neither in an error.
        server().onJson("GET", kSessions, 200, QJsonObject{{QStringLiteral("data"), QJsonValue::Null}});
        server().onJson("GET", kExams, 200, QJsonObject{{QStringLiteral("data"), QJsonArray()}});
        open();
        QTRY_VERIFY(_hub->isLoaded());
        QTRY_VERIFY(child<QLabel>(QStringLiteral("noSessionsNote"))->isVisible());
        QVERIFY(child<QLabel>(QStringLiteral("noExamsNote"))->isVisible());
        // The empty list is hidden so that the note stands in its place.
        QVERIFY(!_page->sessionsList()->isVisible());
    }

    void liveClassEntersAndScheduledWaits() {
        serveDemo();
        open();
        QTRY_VERIFY(_hub->isLoaded());
        CardListView* list = _page->sessionsList();
        QTRY_VERIFY(list->isVisible());
        // contentOf returns what the delegate would draw for a row, so texts and icons can be
        // compared without reading pixels.
        const CardContent live = list->cardDelegate()->contentOf(list->model()->index(0, 0));
        const CardContent waiting = list->cardDelegate()->contentOf(list->model()->index(1, 0));
        QVERIFY(live.actionEnabled);
        QCOMPARE(live.actionText, QStringLiteral("دخول الحصة"));
        QCOMPARE(live.subtitle, QStringLiteral("متاحة الآن - ") + isolated(QStringLiteral("أ. خالد عمر")));
        // With a program, subject and program title are isolated separately and joined by a dash.
        // Row 1 below has no program, and its title is the bare subject without marks.
        QCOMPARE(live.title, isolated(QStringLiteral("الرياضيات")) + QStringLiteral(" — ") +
                                 isolated(QStringLiteral("رياضيات السابع")));
        QCOMPARE(live.icon, QStringLiteral("lock_open"));
        QVERIFY(!waiting.actionEnabled);
        // A waiting card says when it will open and leaves out the teacher that the running card
        // names.
        QCOMPARE(waiting.subtitle, QStringLiteral("ستُفتح عندما يبدأها المدرس"));
        QCOMPARE(waiting.title, QStringLiteral("العلوم"));
        QCOMPARE(waiting.icon, QStringLiteral("lock"));
        keepPicture(_page.get(), QStringLiteral("student_home_ar"));

        // A click on the scheduled class's button does nothing; on the running one it opens the classroom.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(1).center());
        // The route set in init is unchanged, which shows that the click on row 1 led nowhere.
        QCOMPARE(_router->location(), QStringLiteral("/student"));
        // actionRect is in viewport coordinates, so the click goes to the viewport and not to the
        // list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0).center());
        QCOMPARE(_router->location(), QStringLiteral("/classroom/الرياضيات"));
        // The subject is part of the path, while the session id and the channel travel beside it
        // in the route's extra values.
        QCOMPARE(_router->current().extra.value(QStringLiteral("sessionId")).toString(), QStringLiteral("s-live"));
        QCOMPARE(_router->current().extra.value(QStringLiteral("channelName")).toString(),
                 QStringLiteral("room-s-live"));
        QVERIFY(!_router->current().query.hasQueryItem(QStringLiteral("teacherView")));
        // Coming back does not reload.
        _router->pop();
        // Still the one request from opening the page, unlike the return from an exam, which loads
        // again.
        QCOMPARE(server().count("GET", kSessions), 1);
    }

    void examOpensWithItsAttemptAndReloadsAfter() {
        serveDemo();
        open();
        QTRY_VERIFY(_hub->isLoaded());
        CardListView* exams = _page->examsList();
        // The attempt decides the wording: e-1 offers to continue, e-2 to start.
        QCOMPARE(exams->cardDelegate()->contentOf(exams->model()->index(0, 0)).actionText, QStringLiteral("متابعة"));
        QCOMPARE(exams->cardDelegate()->contentOf(exams->model()->index(1, 0)).actionText,
                 QStringLiteral("بدء الاختبار"));
        QCOMPARE(exams->cardDelegate()->contentOf(exams->model()->index(0, 0)).subtitle,
                 isolated(QStringLiteral("الرياضيات")) + QStringLiteral(" - 10 أسئلة - ") +
                     isolated(QStringLiteral("أ. خالد عمر")));

        QVERIFY(exams->triggerAction(0));
        QCOMPARE(_router->location(), QStringLiteral("/weekly-exam"));
        QCOMPARE(_router->current().extra.value(QStringLiteral("attemptId")).toString(), QStringLiteral("att-1"));
        _router->pop();
        // One request came from opening the page and the second from returning; an exam just taken
        // may have changed the lists.
        QTRY_COMPARE(server().count("GET", kSessions), 2);
        // The reload must be over before row 1 is used, because it delivers the lists anew.
        QTRY_VERIFY(!_hub->isLoading());

        QVERIFY(exams->triggerAction(1));
        const QVariantMap extra = _router->current().extra;
        QCOMPARE(extra.value(QStringLiteral("examId")).toString(), QStringLiteral("e-2"));
        QCOMPARE(extra.value(QStringLiteral("subject")).toString(), QStringLiteral("الرياضيات"));
        // The key must be present and its value null. value() alone would also return a null
        // variant for a missing key, so both checks are needed.
        QVERIFY(extra.contains(QStringLiteral("attemptId")));
        QVERIFY(extra.value(QStringLiteral("attemptId")).isNull());
    }

    // A second pull while the first runs: both loads run, and the indicator ends with the second.
    void pullWhileLoadingStartsASecondLoad() {
        serveDemo();
        open();
        QTRY_VERIFY(_hub->isLoaded());
        // The handler captures this counter by reference; the test waits for both answers before
        // it returns, so none arrives after the counter is gone.
        int answered = 0;
        server().on("GET", kSessions, [&answered](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(QJsonArray());
            // The first reload is answered after 30 ms and the second after 120 ms, so they
            // overlap and the first ends while the second is still running.
            reply.delay = ++answered == 1 ? 30ms : 120ms;
            return reply;
        });
        PullRefreshArea* area = _page->refreshArea();
        // The spy is attached before the first pull, or the switch to refreshing would be missed.
        QSignalSpy refreshing(area, &PullRefreshArea::refreshingChanged);
        // F5 counts as a pull, so this starts the first reload and the direct call below the
        // second.
        QTest::keyClick(area, Qt::Key_F5);
        area->pull();
        QVERIFY(area->isRefreshing());
        // One request from opening the page plus one for each of the two pulls.
        QTRY_COMPARE(server().count("GET", kSessions), 3);
        QTRY_VERIFY(!area->isRefreshing());
        QVERIFY(!_hub->isLoading());
        // Had the indicator followed each load by itself, it would have gone off after 30 ms and
        // the count would be higher.
        QCOMPARE(refreshing.count(), 2); // on once, off once
        // The reloads answer with an empty array, so the two demo rows are gone.
        QCOMPARE(_page->sessionsList()->model()->rowCount(), 0);
    }

    void wheelAtTheTopPulls() {
        serveDemo();
        open();
        QTRY_VERIFY(_hub->isLoaded());
        PullRefreshArea* area = _page->refreshArea();
        // An angle delta of 120 is one notch of a common mouse wheel; positive means scrolling up,
        // which at the top has nowhere left to go.
        QWheelEvent up(QPointF(100, 100), area->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the pull count can be read straight
        // away.
        QApplication::sendEvent(area->viewport(), &up);
        QCOMPARE(area->pulls(), 0); // one notch is not yet a pull
        QApplication::sendEvent(area->viewport(), &up);
        // The second notch completes the pull, so the first one must have been remembered.
        QCOMPARE(area->pulls(), 1);
        QTRY_VERIFY(!area->isRefreshing());
        QCOMPARE(server().count("GET", kSessions), 2);
    }

    // A drag downwards that starts at the top pulls once, and its release clicks nothing under it.
    void dragAtTheTopPulls() {
        serveDemo();
        open();
        QTRY_VERIFY(_hub->isLoaded());
        PullRefreshArea* area = _page->refreshArea();
        QWidget* card = child<QWidget>(QStringLiteral("assignmentsCard"));
        // Positions are in the card's own coordinates; the drag begins on a clickable child to
        // show that the area still notices it.
        const QPoint start = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Half the threshold is still an ordinary press and must not pull.
        QTest::mouseMove(card, start + QPoint(0, PullRefreshArea::kDragThreshold / 2));
        QCOMPARE(area->pulls(), 0);
        QTest::mouseMove(card, start + QPoint(0, PullRefreshArea::kDragThreshold + 10));
        // The pull happens during the move, as soon as the threshold is passed, and does not wait
        // for the release.
        QCOMPARE(area->pulls(), 1);
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(0, PullRefreshArea::kDragThreshold + 10));
        // The press began on the card, so a release treated as a click would have called the
        // callback and set this flag.
        QVERIFY(!_assignmentsOpened);
        QTRY_VERIFY(!area->isRefreshing());
        QCOMPARE(server().count("GET", kSessions), 2);
    }

    void assignmentsCardOpensThePage() {
        serveDemo();
        open();
        // The card answers to the keyboard as well, and it does so without waiting for the first
        // load to finish.
        QTest::keyClick(child<QWidget>(QStringLiteral("assignmentsCard")), Qt::Key_Return);
        QVERIFY(_assignmentsOpened);
        QTRY_VERIFY(!_hub->isLoading());
    }

    void englishPage() {
        serveDemo();
        AppTranslations translations;
        // Language and theme are switched before the page is built, so that its texts and fonts
        // are English from the start.
        translations.apply(QStringLiteral("en"), false);
        usePageTheme(QStringLiteral("en"));
        open();
        QTRY_VERIFY(_hub->isLoaded());
        QCOMPARE(_page->title(), QStringLiteral("Hello, Student"));
        QCOMPARE(
            _page->sessionsList()->cardDelegate()->contentOf(_page->sessionsList()->model()->index(0, 0)).actionText,
            QStringLiteral("Join class"));
        // The exam card's detail with an Arabic subject and teacher reads in English order: subject, count,
        // "questions", teacher; the card's title, all Arabic, reads right to left.
        CardListView* exams = _page->examsList();
        // Records the text the row paints, so that the order on screen can be checked, which the
        // logical string does not reveal.
        TextRunRecorder device;
        paintRow(device, exams, exams->model()->index(0, 0));
        // One distinctive word stands for each part; the given name is enough to place the
        // teacher.
        const QStringList detail{QStringLiteral("الرياضيات"), QStringLiteral("10"), QStringLiteral("questions"),
                                 QStringLiteral("خالد")};
        QCOMPARE(device.leftToRight(detail), detail);
        // Listed as seen from the left edge. The title is stored with the word for exam first, and
        // right-to-left painting puts that word at the right end, so it comes last here.
        const QStringList title{QStringLiteral("الأسبوعي"), QStringLiteral("الرياضيات"), QStringLiteral("اختبار")};
        QCOMPARE(device.leftToRight(title), title);
        keepPicture(_page.get(), QStringLiteral("student_home_en"));
        // Language and theme outlive this page, and the other tests expect Arabic texts, so both
        // are put back.
        translations.apply(QStringLiteral("ar"), true);
        usePageTheme();
    }
};

QTEST_MAIN(TestStudentHome)
#include "tst_student_home.moc"
