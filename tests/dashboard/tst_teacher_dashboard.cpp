// The teacher's home over the sessions hub and a scripted server: starting a program's class enters the class
// of that program and subject that is live already (or starts one), a scheduled class goes live first, the
// class is completed when its page closes after entering it, and a failed start says so.

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/dashboard/teacher/ui/teacher_dashboard_screen.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/page_test.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// kSelf and kCreate serve both to script an answer and to count requests, so a test counts the
// very path it scripted.
const QString kSelf = QStringLiteral("/teachers/me");
const QString kTeaching = QStringLiteral("/programs/teaching");
const QString kSessions = QStringLiteral("/sessions/mine");
const QString kCreate = QStringLiteral("/sessions");

// The start time is the same for every session, so they differ only in id, program, subject and
// status. The room follows from the id: "s-live" gives "room-s-live".
QJsonObject session(const QString& id, const QString& programId, const QString& subject, bool live) {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("programId"), programId);
    json.insert(QStringLiteral("subject"), subject);
    json.insert(QStringLiteral("startTime"), QStringLiteral("2026-12-16T10:00:00Z"));
    json.insert(QStringLiteral("status"), live ? QStringLiteral("LIVE") : QStringLiteral("SCHEDULED"));
    json.insert(QStringLiteral("agoraChannel"), QString(QStringLiteral("room-") + id));
    return json;
}

// Only the id and the subjects vary. The number of subjects decides whether starting a class asks
// which one: one subject starts without a dialog, two bring it up.
QJsonObject program(const QString& id, const QStringList& subjects) {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("title"), QStringLiteral("رياضيات الصف السابع"));
    json.insert(QStringLiteral("gradeLevel"), QStringLiteral("الصف السابع"));
    json.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(subjects));
    json.insert(QStringLiteral("maxStudents"), 30);
    json.insert(QStringLiteral("enrolledCount"), 2);
    return json;
}
} // namespace

// Exercises the teacher's page with a real router and sessions hub, while the server and the
// dialogs are scripted. A test calls serve() first, then open(), which shows the page and waits
// for the hub's load, and then triggers a card's action. Results are read from three places: the
// router's current route, the questions the dialogs recorded and the requests the server received.
// Every test function and data row gets new objects from init(), and cleanup() takes them down in
// the reverse order of their dependence.
class TestTeacherDashboard : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<SessionsHubProvider> _hub;
    std::unique_ptr<TeacherDashboardScreen> _page;
    // Held by value and handed to the page by reference, so init() renews it by assignment and its
    // address never changes.
    FakeDialogs _dialogs;

    HttpFake& server() { return _fixture->server; }
    // One program with `subjects`, and the sessions given (s-live: its live class of "الرياضيات").
    void serve(const QStringList& subjects, const QJsonArray& sessions) {
        // Requests to this path double as a count of the hub's loads: one for the load in open(),
        // one more for each reload.
        server().on("GET", kSelf, [](const HttpFake::Request&) {
            QJsonObject self;
            self.insert(QStringLiteral("isApproved"), true);
            return HttpFake::data(self);
        });
        // The handlers run long after serve() has returned, so they capture the subjects and
        // sessions by value.
        server().on("GET", kTeaching, [subjects](const HttpFake::Request&) {
            return HttpFake::data(QJsonArray{program(QStringLiteral("p-math"), subjects)});
        });
        server().on("GET", kSessions, [sessions](const HttpFake::Request&) { return HttpFake::data(sessions); });
        // A created class comes back scheduled, not live, so it still has to go live before it can
        // be entered. Its subject is the second one, which is what choice 1 picks.
        server().on("POST", kCreate, [](const HttpFake::Request&) {
            return HttpFake::data(
                session(QStringLiteral("s-new"), QStringLiteral("p-math"), QStringLiteral("الهندسة"), false));
        });
        // Only the created and the scheduled class have a go-live answer; "s-live" is live already
        // and needs none.
        for (const QString& id : {QStringLiteral("s-new"), QStringLiteral("s-next")}) {
            server().on("POST", QStringLiteral("/sessions/%1/go-live").arg(id), [id](const HttpFake::Request&) {
                return HttpFake::data(session(id, QStringLiteral("p-math"), QStringLiteral("الهندسة"), true));
            });
        }
        server().on("POST", QStringLiteral("/sessions/s-live/complete"),
                    [](const HttpFake::Request&) { return HttpFake::data(QJsonObject()); });
    }
    // Needs serve() to have run, because the hub's load goes to the paths scripted there.
    void open() {
        _page = std::make_unique<TeacherDashboardScreen>(*_fixture->auth, *_hub, *_router, _dialogs);
        _page->resize(1280, 720);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
        // Both conditions are needed: isLoaded() alone does not say that no load is running, and
        // the tests count requests from here on.
        QTRY_VERIFY(_hub->isLoaded() && !_hub->isLoading());
    }
    // The session id travels in the route's extra data, not in its path; it is an empty string
    // when the route carries none.
    QString pushedSession() const { return _router->current().extra.value(QStringLiteral("sessionId")).toString(); }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }
    void init() {
        _fixture = std::make_unique<AuthFixture>();
        // Puts the teacher's signed-in state in place directly, without a login request, before
        // the router is built over it and sent to the teacher's home.
        _fixture->auth->applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, false,
                                        QStringLiteral("أ. خالد"));
        _router = buildAppRouter(*_fixture->auth);
        _router->go(QStringLiteral("/teacher"));
        _hub = std::make_unique<SessionsHubProvider>(*_fixture->api);
        // Drops the questions recorded and the choice set by the previous row; the tests compare
        // the exact number of questions asked.
        _dialogs = FakeDialogs();
    }
    // The page holds references to the hub and the router, so it goes first. The hub may still
    // have a load running, which is waited out while the server can answer it. The fixture goes
    // last, since the hub uses its api and the router its auth.
    void cleanup() {
        _page.reset();
        QTRY_VERIFY(!_hub->isLoading());
        _hub.reset();
        _router.reset();
        _fixture.reset();
    }

    // The subjects decide whether a dialog appears, and the choice is an index into them. With two
    // subjects, choice 0 picks the one whose class is live and enters "s-live" with nothing
    // created; choice 1 picks the other and enters "s-new" after one creation.
    void startingAProgramsClass_data() {
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<int>("choice");      // -1: the dialog is dismissed; -2: no dialog is expected
        QTest::addColumn<QString>("entered"); // empty: nothing opens
        QTest::addColumn<int>("created");
        QTest::newRow("one subject, its class is live: no dialog, no new class")
            << QStringList{QStringLiteral("الرياضيات")} << -2 << QStringLiteral("s-live") << 0;
        QTest::newRow("the live subject chosen") << QStringList{QStringLiteral("الرياضيات"), QStringLiteral("الهندسة")}
                                                 << 0 << QStringLiteral("s-live") << 0;
        QTest::newRow("a subject without a live class starts one")
            << QStringList{QStringLiteral("الرياضيات"), QStringLiteral("الهندسة")} << 1 << QStringLiteral("s-new") << 1;
        QTest::newRow("dismissed") << QStringList{QStringLiteral("الرياضيات"), QStringLiteral("الهندسة")} << -1
                                   << QString() << 0;
    }
    void startingAProgramsClass() {
        QFETCH(QStringList, subjects);
        QFETCH(int, choice);
        QFETCH(QString, entered);
        QFETCH(int, created);
        // The one live class is always in the first subject, whichever row runs.
        serve(subjects, QJsonArray{session(QStringLiteral("s-live"), QStringLiteral("p-math"),
                                           QStringLiteral("الرياضيات"), true)});
        // Both negative values leave the fake without a choice: for -1 the dialog then counts as
        // dismissed, for -2 it must not be asked at all.
        if (choice >= 0)
            _dialogs.setNextChoice(choice);
        open();
        QVERIFY(_page->programsList()->isVisible());
        // Row 0 is the only program that serve() returns.
        QVERIFY(_page->programsList()->triggerAction(0));

        if (entered.isEmpty()) {
            // Waits for the question, so the unchanged route is read after the action has got as
            // far as the dialog.
            QTRY_COMPARE(_dialogs.asked.size(), 1);
            QCOMPARE(_router->location(), QStringLiteral("/teacher"));
        } else {
            QTRY_VERIFY(_router->location().startsWith(QStringLiteral("/classroom/")));
            QCOMPARE(pushedSession(), entered);
            QCOMPARE(_router->current().query.queryItemValue(QStringLiteral("teacherView")), QStringLiteral("true"));
        }
        // Checked only after the outcome is in, so a dialog shown on the way to the class would be
        // counted.
        QCOMPARE(_dialogs.asked.size(), choice == -2 ? 0 : 1);
        if (choice != -2)
            QCOMPARE(_dialogs.asked.first().options, subjects);
        // Zero for the live class shows that the running session was reused; a second class of the
        // same program and subject would make it 1.
        QCOMPARE(server().requestsTo("POST", kCreate).size(), created);
    }

    // Back from the class page, the class is completed only when the page got into it; a page that never
    // entered (its join failed, or its route matched nothing) completes nothing.
    void closingTheClassPageCompletesAnEnteredClass_data() {
        // The two rows differ only in whether the hub is told of the entry before the page closes.
        QTest::addColumn<bool>("entered");
        QTest::newRow("entered") << true;
        QTest::newRow("never entered") << false;
    }
    void closingTheClassPageCompletesAnEnteredClass() {
        QFETCH(bool, entered);
        serve({QStringLiteral("الرياضيات")}, QJsonArray{session(QStringLiteral("s-live"), QStringLiteral("p-math"),
                                                                QStringLiteral("الرياضيات"), true)});
        open();
        QVERIFY(_page->programsList()->triggerAction(0));
        QTRY_VERIFY(_router->location().startsWith(QStringLiteral("/classroom/")));
        // Going into the class must not complete it; only the pop further down may.
        QVERIFY(server().requestsTo("POST", QStringLiteral("/sessions/s-live/complete")).isEmpty());
        // What the class page tells once its join has succeeded.
        if (entered)
            _hub->noteClassEntered(QStringLiteral("s-live"));
        QVERIFY(_router->pop());
        if (!entered) {
            // A request made after the pop has been answered: a completion started by the pop would be too.
            awaitTask(_hub->retry());
            QVERIFY(server().requestsTo("POST", QStringLiteral("/sessions/s-live/complete")).isEmpty());
            // The load in open() and the retry() above make two. A completion would have added a
            // reload of its own and made it three.
            QCOMPARE(server().requestsTo("GET", kSelf).size(), 2);
            return;
        }
        QTRY_COMPARE(server().requestsTo("POST", QStringLiteral("/sessions/s-live/complete")).size(), 1);
        // The hub reloads the teacher's data after the completion.
        QTRY_COMPARE(server().requestsTo("GET", kSelf).size(), 2);
        // The reload's first request can be counted before its other answers are in, so the end of
        // the load is waited for separately.
        QTRY_VERIFY(!_hub->isLoading());
    }

    // The scheduled class belongs to a subject the program does not list, and another class is
    // live at the same time. Neither may keep the teacher from starting exactly the class whose
    // card was used.
    void aScheduledClassGoesLiveFirst() {
        serve(
            {QStringLiteral("الرياضيات")},
            QJsonArray{session(QStringLiteral("s-live"), QStringLiteral("p-math"), QStringLiteral("الرياضيات"), true),
                       session(QStringLiteral("s-next"), QStringLiteral("p-math"), QStringLiteral("الهندسة"), false)});
        open();
        // Only the class that is not live is listed as scheduled.
        QCOMPARE(_page->scheduledList()->model()->rowCount(), 1);
        QVERIFY(_page->scheduledList()->triggerAction(0));
        QTRY_VERIFY(_router->location().startsWith(QStringLiteral("/classroom/")));
        // Had the page entered the class that is live already, this would be "s-live".
        QCOMPARE(pushedSession(), QStringLiteral("s-next"));
        QCOMPARE(server().requestsTo("POST", QStringLiteral("/sessions/s-next/go-live")).size(), 1);
    }

    // With no sessions at all there is nothing to reuse, so the choice leads straight to the
    // creation request, which is the one that fails.
    void aFailedStartSaysSo() {
        serve({QStringLiteral("الرياضيات"), QStringLiteral("الهندسة")}, QJsonArray());
        // Has to follow serve(), since it replaces the successful creation answer scripted there.
        server().onJson("POST", kCreate, 500, QJsonObject{{QStringLiteral("message"), QStringLiteral("الخادم مشغول")}});
        _dialogs.setNextChoice(1);
        open();
        QVERIFY(_page->programsList()->triggerAction(0));
        QTRY_VERIFY(_page->window()->findChild<Toast*>());
        // The server's own message has to reach the teacher, not just a general notice.
        QVERIFY(_page->window()->findChild<Toast*>()->text().contains(QStringLiteral("الخادم مشغول")));
        QCOMPARE(_router->location(), QStringLiteral("/teacher"));
        // The card's action must be usable again after the failure, so that the teacher can try
        // once more.
        QVERIFY(_page->programsList()
                    ->cardDelegate()
                    ->contentOf(_page->programsList()->model()->index(0, 0))
                    .actionEnabled);
    }
};

QTEST_MAIN(TestTeacherDashboard)
#include "tst_teacher_dashboard.moc"
