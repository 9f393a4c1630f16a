#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_route_guard.h"
#include "tests/support/auth_fixture.h"

#include <QLabel>
#include <QTest>
#include <QUrl>

namespace {
using Role = std::optional<UserRole>;
}
Q_DECLARE_METATYPE(Role)
Q_DECLARE_METATYPE(AuthStatus)

class TestRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    AuthProvider* _auth = nullptr;

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<AuthFixture>();
        _auth = _fixture->auth.get();
    }
    void cleanup() { _fixture.reset(); }

    void redirect_data() {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("supervises");
        QTest::addColumn<bool>("hasChildren");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("destination"); // empty: stays
        const auto out = AuthStatus::unauthenticated;
        const auto in = AuthStatus::authenticated;
        QTest::newRow("signed out, teacher area") << out << Role() << false << true << "/teacher"
                                                  << "/";
        QTest::newRow("unknown status, protected") << AuthStatus::unknown << Role() << false << true << "/parent"
                                                   << "/";
        QTest::newRow("signed out, register teacher") << out << Role() << false << true << "/register/teacher"
                                                      << "";
        QTest::newRow("signed out, otp") << out << Role() << false << true << "/otp"
                                         << "";
        QTest::newRow("signed out, onboarding") << out << Role() << false << true << "/onboarding-child"
                                                << "/";
        QTest::newRow("parent without children, start") << in << Role(UserRole::parent) << false << false << "/"
                                                        << "/onboarding-child";
        QTest::newRow("parent without children, home") << in << Role(UserRole::parent) << false << false << "/parent"
                                                       << "";
        QTest::newRow("parent with children, login") << in << Role(UserRole::parent) << false << true << "/login"
                                                     << "/parent";
        QTest::newRow("parent, add child") << in << Role(UserRole::parent) << false << true << "/add-child"
                                           << "";
        QTest::newRow("student, parent area") << in << Role(UserRole::student) << false << true << "/parent"
                                              << "/student";
        QTest::newRow("student, add child") << in << Role(UserRole::student) << false << true << "/add-child"
                                            << "/student";
        QTest::newRow("student, student login") << in << Role(UserRole::student) << false << true << "/student-login"
                                                << "/student";
        QTest::newRow("student, classroom") << in << Role(UserRole::student) << false << true << "/classroom/math"
                                            << "";
        QTest::newRow("supervising teacher") << in << Role(UserRole::teacher) << true << true << "/supervisor"
                                             << "";
        QTest::newRow("plain teacher, supervisor") << in << Role(UserRole::teacher) << false << true << "/supervisor"
                                                   << "/teacher";
        QTest::newRow("supervising teacher, parent") << in << Role(UserRole::teacher) << true << true << "/parent"
                                                     << "/teacher";
        QTest::newRow("supervisor, teacher area") << in << Role(UserRole::supervisor) << false << true << "/teacher"
                                                  << "/supervisor";
        QTest::newRow("teacher, referral summary")
            << in << Role(UserRole::teacher) << false << true << "/referral-summary"
            << "/teacher";
        QTest::newRow("teacher, weekly exam") << in << Role(UserRole::teacher) << false << true << "/weekly-exam"
                                              << "";
        QTest::newRow("signed in without role") << in << Role() << false << true << "/teacher"
                                                << "/";
    }
    void redirect() {
        QFETCH(AuthStatus, status);
        QFETCH(Role, role);
        QFETCH(bool, supervises);
        QFETCH(bool, hasChildren);
        QFETCH(QString, path);
        QFETCH(QString, destination);
        _auth->applyForTesting(status, role, supervises, hasChildren);
        QCOMPARE(AppRouter::buildRedirect(AuthRouteGuard(*_auth), path).value_or(QString()), destination);

        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        router.go(path);
        QCOMPARE(router.location(), destination.isEmpty() ? path : destination);
    }

    void authChangesMoveTheUser() {
        _auth->applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        router.push(QStringLiteral("/login"));
        QCOMPARE(router.stack().size(), std::size_t(2));
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true);
        QCOMPARE(router.location(), QStringLiteral("/teacher"));
        QCOMPARE(router.stack().size(), std::size_t(1));
        _auth->applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
        QCOMPARE(router.location(), QStringLiteral("/"));
    }

    void matchingAndStack() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        router.push(QStringLiteral("/classroom/%D8%B9%D9%84%D9%88%D9%85?teacherView=true&ghost=false"));
        QCOMPARE(router.current().routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(router.current().pathParams.value(QStringLiteral("subject")), QStringLiteral("علوم"));
        QCOMPARE(router.current().query.queryItemValue(QStringLiteral("teacherView")), QStringLiteral("true"));
        router.replace(QStringLiteral("/exam-result"), {{QStringLiteral("score"), 3}});
        QCOMPARE(router.stack().size(), std::size_t(2));
        QVERIFY(router.pop());
        QVERIFY(!router.pop());
        QCOMPARE(router.location(), QStringLiteral("/student"));
        router.go(QStringLiteral("/no/such/page"));
        QCOMPARE(router.location(), QStringLiteral("/student"));
        QCOMPARE(AppRouter::match(QStringLiteral("/register/supervisor"))->pathParams.value(QStringLiteral("role")),
                 QStringLiteral("supervisor"));
    }

    // Any subject text reaches the classroom route whole, however the dashboards encode it, and the location it
    // leaves on the stack leads back to the same subject.
    void classroomSubjectSurvives_data() {
        QTest::addColumn<QString>("subject");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("slashes only") << QStringLiteral("//");
        QTest::newRow("percent") << QStringLiteral("100% math");
        QTest::newRow("an escape as text") << QStringLiteral("a%2Fb");
        QTest::newRow("question mark") << QStringLiteral("why?teacherView=false");
        QTest::newRow("hash") << QStringLiteral("C# #1");
        QTest::newRow("spaces") << QStringLiteral("  applied math ");
        QTest::newRow("arabic") << QStringLiteral("الرياضيات / الجبر");
        QTest::newRow("dots") << QStringLiteral("..");
    }
    void classroomSubjectSurvives() {
        QFETCH(QString, subject);
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        QCOMPARE(router.location(), QStringLiteral("/teacher"));
        router.push(QStringLiteral("/classroom/") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
                    QStringLiteral("?teacherView=true"));
        QCOMPARE(router.stack().size(), std::size_t(2));
        QCOMPARE(router.current().routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(router.current().pathParams.value(QStringLiteral("subject")), subject);
        QCOMPARE(router.current().query.queryItemValue(QStringLiteral("teacherView")), QStringLiteral("true"));

        const auto again = AppRouter::match(router.current().uri());
        QVERIFY(again);
        QCOMPARE(again->routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(again->pathParams.value(QStringLiteral("subject")), subject);
        QCOMPARE(again->location, router.current().location);
    }

    // A view made before its builders builds nothing until asked: the start page is built once, by its own
    // builder, and no placeholder is made and thrown away first.
    void deferredViewBuildsOnlyWithItsBuilders() {
        _auth->applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, false);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router, RouterView::Deferred{});
        QCOMPARE(view.count(), 0);
        int built = 0;
        view.setBuilder(QStringLiteral("/"), [&built](const RouteMatch&, QWidget*) {
            ++built;
            return new QLabel(QStringLiteral("start"));
        });
        view.rebuild();
        QCOMPARE(built, 1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(qobject_cast<QLabel*>(view.currentPage())->text(), QStringLiteral("start"));
    }

    void pagesKeepStateAndBadArgumentsShowAnErrorPage() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router);
        int built = 0;
        view.setBuilder(QStringLiteral("/exam-result"), [&built](const RouteMatch&, QWidget*) {
            ++built;
            return new QLabel(QStringLiteral("result"));
        });
        QWidget* home = view.currentPage();
        router.push(QStringLiteral("/exam-result"), {{QStringLiteral("subject"), QStringLiteral("رياضيات")}});
        QCOMPARE(built, 1);
        router.pop();
        QCOMPARE(view.currentPage(), home); // the page under it was kept, not rebuilt

        router.push(QStringLiteral("/exam-result"), {{QStringLiteral("score"), QStringLiteral("ten")}});
        QCOMPARE(built, 1);
        QCOMPARE(view.currentPage()->objectName(), QStringLiteral("routeErrorPage"));
    }
};

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
