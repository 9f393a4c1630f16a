// The application shell against the platform stand-in: a stored session opens the role's home page (through
// the access gates, which the seeded teacher passes), and signing out from the account menu lands on the start
// page with the stored session emptied and the gates gone.

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/account_menu_button.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/standin.h"

#include <QAction>
#include <QMenu>
#include <QTest>

class TestAppShellE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;

    std::unique_ptr<Startup> _start(FakeDialogs* dialogs = nullptr) {
        auto startup = std::make_unique<Startup>(*_fixture->client.engine, _fixture->standin.config());
        if (dialogs)
            startup->setDialogs(std::unique_ptr<Dialogs>(dialogs));
        awaitTask(startup->run());
        return startup;
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<StandinFixture>(); }
    void cleanup() { _fixture.reset(); }

    void storedSessionOpensHomeAndTheMenuSignsOut() {
        {
            // A first run signs in; only the stored session survives it.
            auto first = _start();
            QCOMPARE(first->router().location(), QStringLiteral("/"));
            awaitTask(first->auth().loginWithPassword(QStringLiteral("772000001"), QStringLiteral("demo-pass-2025")));
            QCOMPARE(first->router().location(), QStringLiteral("/teacher"));
            QTRY_VERIFY(applicationSettled(*first));
        }
        QVERIFY(_fixture->client.keychain.values.value(QStringLiteral("auth_session_v1"))
                    .contains(QLatin1String("refreshToken")));
        awaitTask(_fixture->standin.clearRequests());

        auto* dialogs = new FakeDialogs;
        auto second = _start(dialogs);
        QCOMPARE(second->auth().status(), AuthStatus::authenticated);
        QCOMPARE(second->router().location(), QStringLiteral("/teacher"));
        QWidget* home = second->rootView()->routerView()->currentPage();
        QVERIFY(home->objectName().endsWith(QLatin1String("TeacherDashboardScreen")));
        // The seeded teacher has accepted the current terms and has a password: the gates let him through.
        ConsentGate* consent = second->rootView()->consentGate();
        QVERIFY(consent);
        QTRY_VERIFY(consent->isSatisfied() && second->rootView()->passwordGate()->isSatisfied());
        QCOMPARE(awaitTask(_fixture->standin.requests(QStringLiteral("/legal"))).size(), 1);
        QVERIFY(home->isVisibleTo(second->rootView()));
        // The stand-in's announcement is on the strip.
        QTRY_VERIFY(!second->rootView()->platformNotice()->announcement().isEmpty());

        second->rootView()->resize(1280, 720);
        second->rootView()->show();
        auto* button = home->findChild<AccountMenuButton*>(QStringLiteral("accountMenuButton"));
        QVERIFY(button);
        QVERIFY(QTest::qWaitForWindowExposed(second->rootView()));
        dialogs->setNextConfirm(true);
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = button->accountMenu();
        QTRY_VERIFY(menu->isVisible());
        auto* logout = menu->findChild<QAction*>(QStringLiteral("accountMenuLogout"));
        QVERIFY(logout);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(logout).center());

        QTRY_COMPARE(second->router().location(), QStringLiteral("/"));
        QCOMPARE(second->auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(_fixture->client.keychain.values.value(QStringLiteral("auth_session_v1")), QStringLiteral("{}"));
        // The start page (a placeholder until it is built).
        QVERIFY(second->rootView()->routerView()->currentPage()->objectName().endsWith(
            QLatin1String("RoleSelectionScreen")));
        QVERIFY(!second->rootView()->consentGate());
        QVERIFY(second->rootView()->routerView()->isVisibleTo(second->rootView()));
        const QJsonArray logouts = awaitTask(_fixture->standin.requests(QStringLiteral("/auth/logout")));
        QCOMPARE(logouts.size(), 1);
        // The branding came from the platform and names the window.
        QTRY_VERIFY(applicationSettled(*second));
        QVERIFY(!second->rootView()->windowTitle().isEmpty());
    }
};

QTEST_MAIN(TestAppShellE2e)
#include "tst_app_shell_e2e.moc"
