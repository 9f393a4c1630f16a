// The demo student against the platform stand-in: after sign-in the home shows the running class open to enter
// and a scheduled one closed, the exam with an unfinished attempt offers to continue, the bell counts a notice
// the platform adds on its next poll, and signing out empties the notices and the sessions.

#include "core/app/ui/quorvane_app.h"
#include "core/components/ui/account_menu_button.h"
#include "core/components/ui/card_list_view.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "features/dashboard/student/ui/student_home_screen.h"
#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notifications_bell.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/standin.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace std::chrono_literals;

// Runs the whole application through one continuous scenario, from startup and sign-in to
// sign-out, and reads its widgets and providers along the way. Each step builds on the state left
// by the step before: the badge has to show 1 before the added notice can bring it to 2, and the
// page and providers found early are used again later. Startup is built over the engine and
// configuration of the fixture, so the fixture has to outlive it.
class TestStudentHomeE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;

private Q_SLOTS:
    void init() { _fixture = std::make_unique<StandinFixture>(); }
    // Runs after the test function has returned, when its local Startup is already gone, so the
    // engine is not destroyed under the application using it.
    void cleanup() { _fixture.reset(); }

    void demoStudentSeesClassesExamsAndNotices() {
        Startup::Timing timing;
        // The added notice reaches the bell only through a poll. At 150 ms about 33 polls fit into
        // the 5 seconds QTRY_COMPARE waits by default.
        timing.notificationsPoll = 150ms;
        // Startup takes ownership below; this plain pointer stays only to script the answer to the
        // sign-out question, and is valid as long as startup lives.
        auto* dialogs = new FakeDialogs;
        Startup startup(*_fixture->client.engine, _fixture->standin.config(), timing);
        startup.setDialogs(std::unique_ptr<Dialogs>(dialogs));
        awaitTask(startup.run());
        awaitTask(startup.auth().studentPasswordLogin(QStringLiteral("QRV-100001"), QStringLiteral("demo-pass-2025")));
        // Compared without retrying: the route must have changed by the time the login task
        // completes.
        QCOMPARE(startup.router().location(), QStringLiteral("/student"));
        QuorvaneApp* root = startup.rootView();
        // The clicks below are aimed at positions computed from the layout, so the window needs a
        // real size and has to be exposed first.
        root->resize(1280, 720);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        // Retried until both gates let the user through; the first operand keeps the check from
        // using a consent gate that does not exist yet.
        QTRY_VERIFY(root->consentGate() && root->consentGate()->isSatisfied() && root->passwordGate()->isSatisfied());

        // The cast gives null for any other page, so the next check also proves which page the
        // router shows.
        auto* home = qobject_cast<StudentHomeScreen*>(root->routerView()->currentPage());
        QVERIFY(home);
        SessionsHubProvider& hub = startup.registry().get<SessionsHubProvider>();
        // The rows below are read once, without retrying, so loading has to be over first.
        QTRY_VERIFY(hub.isLoaded());
        QVERIFY(!hub.error());

        // The running class opens; a scheduled one waits.
        CardListView* sessions = home->sessionsList();
        QCOMPARE(sessions->model()->rowCount(), 3);
        // Read through the delegate, so the check covers what the card offers and not just the
        // session's data.
        QVERIFY(sessions->cardDelegate()->contentOf(sessions->model()->index(0, 0)).actionEnabled);
        QVERIFY(!sessions->cardDelegate()->contentOf(sessions->model()->index(1, 0)).actionEnabled);
        // Ties row 0 of the view to the live session, whose id the classroom route must carry
        // later.
        QCOMPARE(home->sessionsModel()->at(0).id, QStringLiteral("cs-live-1"));
        QVERIFY(home->sessionsModel()->at(0).isLive && !home->sessionsModel()->at(1).isLive);
        CardListView* exams = home->examsList();
        QCOMPARE(exams->model()->rowCount(), 2);
        QCOMPARE(exams->cardDelegate()->contentOf(exams->model()->index(0, 0)).actionText, QStringLiteral("متابعة"));
        QCOMPARE(exams->cardDelegate()->contentOf(exams->model()->index(1, 0)).actionText,
                 QStringLiteral("بدء الاختبار"));

        // One notice of the demo is unread; the platform adds another, and the next poll counts it.
        auto* bell = home->findChild<NotificationsBell*>(QStringLiteral("notificationsBell"));
        QVERIFY(bell);
        // The same object is read again after sign-out, to see that it was emptied.
        NotificationsProvider& notices = startup.registry().get<NotificationsProvider>();
        QTRY_COMPARE(bell->badgeText(), QStringLiteral("1"));
        QJsonObject added;
        // Must be the id used to sign in, or the notice would belong to someone else.
        added.insert(QStringLiteral("academicId"), QStringLiteral("QRV-100001"));
        added.insert(QStringLiteral("title"), QStringLiteral("حصة جديدة"));
        added.insert(QStringLiteral("body"), QStringLiteral("أضاف المدرس حصة للعلوم."));
        awaitTask(_fixture->standin.addNotification(added));
        QTRY_COMPARE(bell->badgeText(), QStringLiteral("2"));
        // The new notice is expected at the front of the list.
        QCOMPARE(notices.notifications().first()->title, QStringLiteral("حصة جديدة"));

        // Entering the running class opens the classroom with the session's id and room.
        QTest::mouseClick(sessions->viewport(), Qt::LeftButton, {}, sessions->actionRect(0).center());
        QCOMPARE(startup.router().location(), QStringLiteral("/classroom/الرياضيات"));
        QCOMPARE(startup.router().current().extra.value(QStringLiteral("sessionId")).toString(),
                 QStringLiteral("cs-live-1"));
        // The home page found earlier is used again below, so the router has to return to it
        // first.
        startup.router().pop();
        QCOMPARE(startup.router().location(), QStringLiteral("/student"));

        // Signing out from the account menu empties the notices and the sessions.
        auto* menuButton = home->findChild<AccountMenuButton*>(QStringLiteral("accountMenuButton"));
        QVERIFY(menuButton);
        // Set before the menu is used, because the answer has to be ready when sign-out asks for
        // confirmation.
        dialogs->setNextConfirm(true);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        QMenu* menu = menuButton->accountMenu();
        QTRY_VERIFY(menu->isVisible());
        auto* logout = menu->findChild<QAction*>(QStringLiteral("accountMenuLogout"));
        QVERIFY(logout);
        // A menu's actions are not widgets: the click goes to the menu, at the action's place in
        // it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(logout).center());
        // Only the route is waited for; the checks after it run at once, so the data must be
        // cleared by the time the route changes.
        QTRY_COMPARE(startup.router().location(), QStringLiteral("/"));
        QVERIFY(notices.notifications().isEmpty());
        QCOMPARE(notices.unreadCount(), 0);
        QVERIFY(!notices.isEnabled());
        QVERIFY(hub.sessions().isEmpty() && hub.exams().isEmpty());
        QVERIFY(!hub.userId());
        // Lets outstanding work finish before startup is destroyed at the end of this function.
        QTRY_VERIFY(applicationSettled(startup));
        QTRY_COMPARE(notices.requestsInFlight(), 0);
    }
};

QTEST_MAIN(TestStudentHomeE2e)
#include "tst_student_home_e2e.moc"
