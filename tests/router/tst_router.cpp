/*
 * Drives an AppRouter through navigations and sign-in changes, and checks the stack it leaves and
 * the page a RouterView shows for it. Tests that navigate put the fixture's AuthProvider into a
 * known state with applyForTesting, then build the guard from the provider, the router from the
 * guard and, where pages matter, the view from the router. The starting entry follows from that
 * state, so the state has to be set first. Argument structs are checked by sending them through a
 * match and reading them back. Several data tables carry callables as columns, so one test body
 * can run a different action or reader for each row.
 */
#include "core/app/ui/route_table.h"
#include "core/components/ui/page_scaffold.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/monitoring/models/exam_route_args.h"
#include "tests/support/auth_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
using Role = std::optional<UserRole>;
// Reads a navigation's arguments the way a page does; throws RouteArgumentError for a wrong type.
using ArgsReader = std::function<void(const RouteMatch&)>;
// What happens to a pushed entry after it was pushed with a return.
using Leaving = std::function<void(AppRouter&, AuthProvider&, std::unique_ptr<QObject>& pusher)>;

// A page with a title bar, reporting how it was opened.
PageScaffold* namedPage(const QVariantMap& args, QWidget* parent) {
    // With no "title" argument the look-up gives an invalid variant, whose text is empty, so the
    // scaffold gets an empty title. The object name lets a test tell this page from a placeholder
    // or an error page.
    auto* page = new PageScaffold(args.value(QStringLiteral("title")).toString(), parent);
    page->setObjectName(QStringLiteral("opened"));
    return page;
}
} // namespace
// Test data columns are stored through Qt's meta-type system, so these column types are declared
// to it. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Role)
Q_DECLARE_METATYPE(AuthStatus)
Q_DECLARE_METATYPE(ArgsReader)
Q_DECLARE_METATYPE(Leaving)

class TestRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    // Points at the fixture's provider, so it is valid only from init() to cleanup().
    AuthProvider* _auth = nullptr;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no sign-in
    // state carries over from one row to the next.
    void init() {
        _fixture = std::make_unique<AuthFixture>();
        _auth = _fixture->auth.get();
    }
    // Runs after the test body has returned, when its local view, router and guard are already
    // gone, so the provider they depend on is destroyed last.
    void cleanup() { _fixture.reset(); }

    // Each row gives a session, the path asked for and where the rule sends it. Values must be
    // streamed in the order and with the types of the columns; a plain string literal is stored as
    // a QString.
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
        // A status not yet known counts as signed out for a protected path, so it leads to the
        // start page.
        QTest::newRow("unknown status, protected") << AuthStatus::unknown << Role() << false << true << "/parent"
                                                   << "/";
        QTest::newRow("signed out, register teacher") << out << Role() << false << true << "/register/teacher"
                                                      << "";
        QTest::newRow("signed out, otp") << out << Role() << false << true << "/otp"
                                         << "";
        QTest::newRow("signed out, onboarding") << out << Role() << false << true << "/onboarding-child"
                                                << "/";
        // The same parent appears in two rows: from "/" the missing children lead to onboarding,
        // while "/parent" asked for directly is left alone.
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
        // This row and the next differ only in the supervises flag: with it a teacher stays on
        // "/supervisor", without it the teacher is sent home to "/teacher".
        QTest::newRow("supervising teacher") << in << Role(UserRole::teacher) << true << true << "/supervisor"
                                             << "";
        QTest::newRow("plain teacher, supervisor") << in << Role(UserRole::teacher) << false << true << "/supervisor"
                                                   << "/teacher";
        QTest::newRow("supervising teacher, parent") << in << Role(UserRole::teacher) << true << true << "/parent"
                                                     << "/teacher";
        // The supervisor role is distinct from a teacher who supervises: the flag is false here,
        // and the home is still "/supervisor".
        QTest::newRow("supervisor, teacher area") << in << Role(UserRole::supervisor) << false << true << "/teacher"
                                                  << "/supervisor";
        QTest::newRow("teacher, referral summary")
            << in << Role(UserRole::teacher) << false << true << "/referral-summary"
            << "/teacher";
        QTest::newRow("teacher, weekly exam") << in << Role(UserRole::teacher) << false << true << "/weekly-exam"
                                              << "";
        // Without a role there is no home to choose, so even an authenticated user is sent to the
        // start page.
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
        // The rule is tried on its own first. No redirect comes back as an empty optional, which
        // value_or turns into the empty string the table uses for "stays".
        QCOMPARE(AppRouter::buildRedirect(AuthRouteGuard(*_auth), path).value_or(QString()), destination);

        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        // The same path then goes through a live router, to show that the rule is applied and not
        // only computed. A student asking for "/parent" must end at "/student", and one asking for
        // "/classroom/math" must end at that very path.
        router.go(path);
        QCOMPARE(router.location(), destination.isEmpty() ? path : destination);
    }

    void authChangesMoveTheUser() {
        _auth->applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        // "/login" is open while signed out, so it lands on top of the start entry and makes two.
        router.push(QStringLiteral("/login"));
        QCOMPARE(router.stack().size(), std::size_t(2));
        // The router is not called here: the change in the provider alone has to move it. Both
        // signed-out entries give way to the single entry "/teacher", and signing out again leads
        // back to "/".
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
        // The subject travels percent-encoded and must come out decoded in pathParams, while
        // routePath keeps the pattern with its placeholder. The query stays apart from both.
        router.push(QStringLiteral("/classroom/%D8%B9%D9%84%D9%88%D9%85?teacherView=true&ghost=false"));
        QCOMPARE(router.current().routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(router.current().pathParams.value(QStringLiteral("subject")), QStringLiteral("علوم"));
        QCOMPARE(router.current().query.queryItemValue(QStringLiteral("teacherView")), QStringLiteral("true"));
        // Replacing swaps the top entry and keeps the depth: home and classroom become home and
        // result, still two. The first pop then leaves home alone, and the second returns false
        // because the last entry is never removed.
        router.replace(QStringLiteral("/exam-result"), {{QStringLiteral("score"), 3}});
        QCOMPARE(router.stack().size(), std::size_t(2));
        QVERIFY(router.pop());
        QVERIFY(!router.pop());
        QCOMPARE(router.location(), QStringLiteral("/student"));
        // A path that matches no route must not become the location; the student is still at home
        // afterwards.
        router.go(QStringLiteral("/no/such/page"));
        QCOMPARE(router.location(), QStringLiteral("/student"));
        // match() is static and looks only at the route patterns, so it finds this route although
        // the signed-in student has not navigated there.
        QCOMPARE(AppRouter::match(QStringLiteral("/register/supervisor"))->pathParams.value(QStringLiteral("role")),
                 QStringLiteral("supervisor"));
    }

    // Any subject text reaches the classroom route whole, however the dashboards encode it, and the location it
    // leaves on the stack leads back to the same subject.
    void classroomSubjectSurvives_data() {
        QTest::addColumn<QString>("subject");
        QTest::newRow("slash") << QStringLiteral("a/b");
        // Encoded, this is "%2F%2F". Were it decoded before the path is split, it would turn into
        // empty segments and the route would not match.
        QTest::newRow("slashes only") << QStringLiteral("//");
        QTest::newRow("percent") << QStringLiteral("100% math");
        // Encoding makes this "a%252Fb", and one decoding gives the text back. A second decoding
        // would turn it into "a/b".
        QTest::newRow("an escape as text") << QStringLiteral("a%2Fb");
        // Left unencoded, the question mark would start the query early and bring in a teacherView
        // of false, against the true that the test appends.
        QTest::newRow("question mark") << QStringLiteral("why?teacherView=false");
        QTest::newRow("hash") << QStringLiteral("C# #1");
        QTest::newRow("spaces") << QStringLiteral("  applied math ");
        QTest::newRow("arabic") << QStringLiteral("الرياضيات / الجبر");
        // Percent-encoding leaves dots as they are, so the router sees a bare ".." segment and
        // must take it as text, not as a step up the path.
        QTest::newRow("dots") << QStringLiteral("..");
    }
    void classroomSubjectSurvives() {
        QFETCH(QString, subject);
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::teacher, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        QCOMPARE(router.location(), QStringLiteral("/teacher"));
        // toPercentEncoding gives plain ASCII bytes, so fromLatin1 loses nothing. For "a/b" the
        // pushed text is "/classroom/a%2Fb?teacherView=true", where the only bare slashes are
        // those of the route.
        router.push(QStringLiteral("/classroom/") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
                    QStringLiteral("?teacherView=true"));
        QCOMPARE(router.stack().size(), std::size_t(2));
        QCOMPARE(router.current().routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(router.current().pathParams.value(QStringLiteral("subject")), subject);
        QCOMPARE(router.current().query.queryItemValue(QStringLiteral("teacherView")), QStringLiteral("true"));

        // Writes the current entry out as a URI and matches it afresh. An encoding lost on the way
        // out would show here as another route, subject or location, even though the first match
        // was right.
        const auto again = AppRouter::match(router.current().uri());
        QVERIFY(again);
        QCOMPARE(again->routePath, QStringLiteral("/classroom/:subject"));
        QCOMPARE(again->pathParams.value(QStringLiteral("subject")), subject);
        QCOMPARE(again->location, router.current().location);
    }

    // A view made before its builders builds nothing until asked: the start page is built once, by its own
    // builder, and no placeholder is made and thrown away first.
    void deferredViewBuildsOnlyWithItsBuilders() {
        // Signed out, the router starts at "/", which is the path the builder below is registered
        // for.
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
        // Builds the page for the current entry. One call of the builder and one page in the view
        // together show that nothing else was made beside it.
        view.rebuild();
        QCOMPARE(built, 1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(qobject_cast<QLabel*>(view.currentPage())->text(), QStringLiteral("start"));
    }

    // The application's table, assembled from every feature's declarations, is the router's table in its
    // order: each route declared once, nothing declared for a path the router cannot match, every page named.
    void featuresDeclareEveryRouteInOrder() {
        const RouteTable table = appRouteTable();
        // The lists are compared position by position, so a route that is missing, extra, repeated
        // or out of order fails here.
        QCOMPARE(table.routePaths(), AppRouter::routes);
        QStringList pageNames;
        for (const RouteTable::Route& route : table.routes()) {
            // Titles are C strings, so dereferencing one reads its first character, which is zero
            // when the title is empty.
            QVERIFY2(!route.name.isEmpty() && *route.title, qPrintable(route.path));
            QVERIFY2(route.name.endsWith(QLatin1String("Screen")), qPrintable(route.name));
        }
        for (const RouteTable::Page& page : table.pages()) {
            QVERIFY2(*page.title, qPrintable(page.name));
            // Looked up before it is added below, so a name fails only when an earlier page
            // already had it.
            QVERIFY2(!pageNames.contains(page.name), qPrintable(page.name));
            pageNames << page.name;
        }
        QVERIFY(pageNames.contains(QStringLiteral("StudentAssignmentsScreen")));
        QVERIFY(pageNames.contains(QStringLiteral("EnterpriseWorkspaceScreen")));
    }

    // Each arguments struct survives a navigation whole: made into a path and an extra object, pushed, matched
    // and read back by the page, it is what the pusher sent.
    void argumentsRoundTrip_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<std::function<bool(const RouteMatch&)>>("readsBack");
        // Derives both directions of the trip from one value: the URI and extra map to push, and
        // the check that reads them back. Stripping const and the reference from the argument's
        // type gives the plain struct name needed for the comparison and the static call.
        const auto row = [](const char* name, const auto& args) {
            using Args = std::decay_t<decltype(args)>;
            // Copies the arguments into the check, because the check is stored in the table and
            // runs after the temporaries passed to row() are gone. LiveClassroomArgs is read from
            // the whole match and the others from the extra map alone; if constexpr compiles only
            // the branch that fits, so no struct needs both functions.
            std::function<bool(const RouteMatch&)> check = [args](const RouteMatch& match) {
                if constexpr (std::is_same_v<Args, LiveClassroomArgs>)
                    return LiveClassroomArgs::fromRoute(match) == args;
                else
                    return Args::fromExtra(match.extra) == args;
            };
            QTest::newRow(name) << args.uri() << args.toExtra() << check;
        };
        row("exam, new attempt", WeeklyExamArgs{QStringLiteral("e-1"), QStringLiteral("الرياضيات"), std::nullopt});
        // Here the subject is empty and the attempt is given, the reverse of the row before, so
        // the optional attempt is tried both absent and present.
        row("exam, attempt under way", WeeklyExamArgs{QStringLiteral("e-1"), QString(), QStringLiteral("att-1")});
        row("result, passed given", ExamResultArgs{QStringLiteral("العلوم"), 7, 9, false});
        row("result, passed worked out", ExamResultArgs{QStringLiteral("العلوم"), 0, 0, std::nullopt});
        row("cancelled", ExamCancelledArgs{QStringLiteral("الفيزياء")});
        row("class, student", LiveClassroomArgs{QStringLiteral("الرياضيات / الجبر"), false, false,
                                                QStringLiteral("s-1"), QStringLiteral("room-s-1")});
        // The subject itself contains "ghost=true" while the ghost flag is false, so text that
        // leaked from the path into the query would change the result.
        row("class, teacher without a room",
            LiveClassroomArgs{QStringLiteral("C# ?x=1&ghost=true"), true, false, QStringLiteral("s-1"), std::nullopt});
        row("class, ghost, no session",
            LiveClassroomArgs{QStringLiteral("100%"), false, true, std::nullopt, std::nullopt});
    }
    void argumentsRoundTrip() {
        QFETCH(QString, uri);
        QFETCH(QVariantMap, extra);
        QFETCH(std::function<bool(const RouteMatch&)>, readsBack);
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        router.push(uri, extra);
        // Two entries show that the push was accepted for a student. A redirect would have left
        // only the home entry, and the check would then read the wrong match.
        QCOMPARE(router.stack().size(), std::size_t(2));
        QVERIFY(readsBack(router.current()));
    }

    // A value of another type than the page reads fails the page; absent values take their defaults.
    void argumentsOfTheWrongType_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<ArgsReader>("read");
        QTest::addColumn<QString>("badKey"); // empty: reads fine
        // The readers drop the struct they build, since only whether reading throws matters to
        // these rows.
        const ArgsReader exam = [](const RouteMatch& m) { WeeklyExamArgs::fromExtra(m.extra); };
        const ArgsReader result = [](const RouteMatch& m) { ExamResultArgs::fromExtra(m.extra); };
        const ArgsReader cancelled = [](const RouteMatch& m) { ExamCancelledArgs::fromExtra(m.extra); };
        const ArgsReader classroom = [](const RouteMatch& m) { LiveClassroomArgs::fromRoute(m); };
        const QString e = QStringLiteral("/weekly-exam"), r = QStringLiteral("/exam-result"),
                      c = QStringLiteral("/exam-cancelled"), k = QStringLiteral("/classroom/math");
        QTest::newRow("exam id a number") << e << QVariantMap{{u"examId"_s, 5}} << exam << u"examId"_s;
        QTest::newRow("attempt a list") << e << QVariantMap{{u"attemptId"_s, QStringList{u"a"_s}}} << exam
                                        << u"attemptId"_s;
        QTest::newRow("exam, nothing") << e << QVariantMap() << exam << QString();
        // A variant holding "10" could be converted to a number, but it must be refused: the type
        // has to be right, not merely convertible.
        QTest::newRow("score a text") << r << QVariantMap{{u"score"_s, u"10"_s}} << result << u"score"_s;
        QTest::newRow("total a fraction") << r << QVariantMap{{u"total"_s, 9.5}} << result << u"total"_s;
        QTest::newRow("passed a text") << r << QVariantMap{{u"passed"_s, u"true"_s}} << result << u"passed"_s;
        // The key is present but holds an invalid variant, which has to count as absent, not as a
        // wrong type.
        QTest::newRow("passed none") << r << QVariantMap{{u"passed"_s, QVariant()}} << result << QString();
        QTest::newRow("subject a number") << c << QVariantMap{{u"subject"_s, 1}} << cancelled << u"subject"_s;
        QTest::newRow("session a number") << k << QVariantMap{{u"sessionId"_s, 7}} << classroom << u"sessionId"_s;
        QTest::newRow("room a flag") << k << QVariantMap{{u"channelName"_s, true}} << classroom << u"channelName"_s;
        QTest::newRow("room none") << k << QVariantMap{{u"channelName"_s, QVariant()}} << classroom << QString();
    }
    void argumentsOfTheWrongType() {
        QFETCH(QString, path);
        QFETCH(QVariantMap, extra);
        QFETCH(ArgsReader, read);
        QFETCH(QString, badKey);
        auto match = AppRouter::match(path);
        QVERIFY(match);
        // The extra map is put straight into the match, so the reader is tested without a router,
        // a guard or a signed-in user.
        match->extra = extra;
        // Each row can pass in one way. A reader that returns needs an empty badKey, and one that
        // throws must name exactly that key: for a "score" holding text, the error has to carry
        // "score".
        try {
            read(*match);
            QVERIFY2(badKey.isEmpty(), "a value of the wrong type was read");
        } catch (const RouteArgumentError& error) {
            QCOMPARE(error.key(), badKey);
        }
    }

    // The return of a pushed entry runs once, when that entry is popped, and only then.
    void pushedEntryReportsItsReturn_data() {
        // Each action starts with home below and the pushed "/weekly-exam" on top. The explicit
        // Leaving around each lambda makes the stored type equal the column's type, which a bare
        // lambda would not.
        QTest::addColumn<Leaving>("leave");
        QTest::addColumn<int>("returns");
        QTest::newRow("popped") << Leaving([](AppRouter& r, AuthProvider&, auto&) { r.pop(); }) << 1;
        // The first pop uses up the return. The second takes off "/exam-result", which was pushed
        // without one, so the count stays at 1.
        QTest::newRow("popped twice over") << Leaving([](AppRouter& r, AuthProvider&, auto&) {
            r.pop();
            r.push(QStringLiteral("/exam-result"));
            r.pop();
        }) << 1;
        // The pop removes only the page above; the entry that carries the return is still on the
        // stack.
        QTest::newRow("a page above it popped") << Leaving([](AppRouter& r, AuthProvider&, auto&) {
            r.push(QStringLiteral("/exam-result"));
            r.pop();
        }) << 0;
        // A replacement takes over the return of the entry it replaces. After two replacements the
        // final pop still runs it, and only once.
        QTest::newRow("replaced, then popped") << Leaving([](AppRouter& r, AuthProvider&, auto&) {
            r.replace(QStringLiteral("/exam-result"));
            r.replace(QStringLiteral("/exam-cancelled"));
            r.pop();
        }) << 1;
        // go() drops the pushed entry without popping it, so its return is lost and the later pop
        // has nothing to report.
        QTest::newRow("stack replaced") << Leaving([](AppRouter& r, AuthProvider&, auto&) {
            r.go(QStringLiteral("/student"));
            r.pop();
        }) << 0;
        QTest::newRow("signed out") << Leaving([](AppRouter& r, AuthProvider& auth, auto&) {
            auth.applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
            r.pop();
        }) << 0;
        // The pusher is the context of the return: once it is destroyed, popping the entry must
        // not run the callback.
        QTest::newRow("pusher gone") << Leaving([](AppRouter& r, AuthProvider&, auto& pusher) {
            pusher.reset();
            r.pop();
        }) << 0;
    }
    void pushedEntryReportsItsReturn() {
        QFETCH(Leaving, leave);
        QFETCH(int, returns);
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router);
        // Remembers the page widget itself, so the return can check that this same page is back
        // and not a rebuilt one.
        QWidget* home = view.currentPage();
        auto pusher = std::make_unique<QObject>();
        int returned = 0;
        router.push(QStringLiteral("/weekly-exam"), {}, pusher.get(), [&] {
            // Counted before the comparisons below, because a failing one leaves the lambda early
            // and the call would otherwise go uncounted.
            ++returned;
            // Run once the pusher's page is back on top.
            QCOMPARE(router.location(), QStringLiteral("/student"));
            QCOMPARE(view.currentPage(), home);
        });
        leave(router, *_auth, pusher);
        QCOMPARE(returned, returns);
    }

    // A push that the redirect rule turns away never returns: nothing of it stays on the stack.
    void aRedirectedPushDropsItsReturn() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        // Raises the stack to two entries first, so the redirect of the next push is seen to clear
        // what was there and leave only home.
        router.push(QStringLiteral("/exam-result"));
        int returned = 0;
        QObject pusher;
        router.push(QStringLiteral("/parent"), {}, &pusher, [&returned] { ++returned; });
        QCOMPARE(router.location(), QStringLiteral("/student"));
        QCOMPARE(router.stack().size(), std::size_t(1));
        // One more push and pop would run the return if it had stayed attached to the stack. The
        // pusher is still alive, so a count of 0 cannot be put down to its absence.
        router.push(QStringLiteral("/exam-cancelled"));
        router.pop();
        QCOMPARE(returned, 0);
    }

    // Pages opened by name: built with their arguments over the current route, closed by back or by the next
    // navigation; an unknown name or unusable arguments open the error page.
    void pagesOpenByName() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router);
        QWidget* home = view.currentPage();
        // Throws before any widget is made when "bad" is among the arguments, which lets the loop
        // further down reach the error page through a known name.
        view.setPageBuilder({QStringLiteral("Named"), "صفحة"}, [](const QVariantMap& args, QWidget* parent) {
            if (args.contains(QStringLiteral("bad")))
                throw RouteArgumentError(QStringLiteral("bad"), "a text");
            return namedPage(args, parent);
        });
        // No builder is given, so opening this name shows a placeholder. QT_TRANSLATE_NOOP only
        // marks the text for translation; the title is looked up later under the same "Routes"
        // context.
        view.setPageBuilder({QStringLiteral("Coming"), QT_TRANSLATE_NOOP("Routes", "الواجبات")});
        // The names come back sorted: "Named" was registered first but is listed second.
        QCOMPARE(view.pageNames(), (QStringList{QStringLiteral("Coming"), QStringLiteral("Named")}));

        // A QPointer turns null when its widget is destroyed, which is how the end of the page is
        // noticed below.
        QPointer<QWidget> page = view.openPage(QStringLiteral("Named"), {{QStringLiteral("title"), u"عنوان"_s}});
        QCOMPARE(view.currentPage(), page.data());
        QCOMPARE(page->objectName(), QStringLiteral("opened"));
        QCOMPARE(qobject_cast<PageScaffold*>(page.data())->title(), u"عنوان"_s);
        QTest::keyClick(page, Qt::Key_Escape); // back closes what was opened by name
        QCOMPARE(view.currentPage(), home);
        // The page has left the view already, but its deletion may wait for the event loop, so
        // this keeps processing events until the pointer is null.
        QTRY_VERIFY(!page);

        // The placeholder of a page still to come shows its title, never its name.
        auto* coming = qobject_cast<PageScaffold*>(view.openPage(QStringLiteral("Coming")));
        QVERIFY(coming);
        QCOMPARE(coming->objectName(), QStringLiteral("placeholder_Coming"));
        QCOMPARE(coming->title(), QCoreApplication::translate("Routes", "الواجبات"));
        QVERIFY(coming->hasBackAction());

        // Two ways to the same error page: a name nobody registered, and a registered builder that
        // throws on its arguments. In both cases the detail text must not show the page's name.
        for (const auto& [name, args] : {std::pair{QStringLiteral("NoSuchPage"), QVariantMap()},
                                         std::pair{QStringLiteral("Named"), QVariantMap{{u"bad"_s, 1}}}}) {
            QPointer<QWidget> error = view.openPage(name, args);
            QCOMPARE(view.currentPage(), error.data());
            QCOMPARE(error->objectName(), QStringLiteral("routeErrorPage"));
            QVERIFY(!error->findChild<QLabel*>(QStringLiteral("pageDetail"))->text().contains(name));
        }
        // A route change closes every page opened by name.
        router.push(QStringLiteral("/exam-result"));
        // Home and the new route's page remain; the placeholder and error pages opened above no
        // longer count.
        QCOMPARE(view.count(), 2);
        router.pop();
        QCOMPARE(view.currentPage(), home);
    }

    void pagesKeepStateAndBadArgumentsShowAnErrorPage() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router);
        int built = 0;
        // As the page's own builder does: the arguments are read first.
        view.setBuilder(QStringLiteral("/exam-result"), [&built](const RouteMatch& match, QWidget*) {
            // Throws on a wrong type before the counter moves, so built counts only the pages
            // really made.
            ExamResultArgs::fromExtra(match.extra);
            ++built;
            return new QLabel(QStringLiteral("result"));
        });
        QWidget* home = view.currentPage();
        router.push(QStringLiteral("/exam-result"), {{QStringLiteral("subject"), QStringLiteral("رياضيات")}});
        QCOMPARE(built, 1);
        router.pop();
        QCOMPARE(view.currentPage(), home); // the page under it was kept, not rebuilt

        // "ten" is not a number, so the builder throws: the count stays at 1 and the error page
        // takes the place of the result.
        router.push(QStringLiteral("/exam-result"), {{QStringLiteral("score"), QStringLiteral("ten")}});
        QCOMPARE(built, 1);
        QCOMPARE(view.currentPage()->objectName(), QStringLiteral("routeErrorPage"));
    }

    // The pages standing in for others are titled with the page's translated title, never a class name, and
    // a stand-in for a pushed page leads back.
    void standInPagesShowTitles() {
        _auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        AuthRouteGuard guard(*_auth);
        AppRouter router(guard);
        RouterView view(router);
        // The function exists only to read the arguments. With "many" as the total it throws
        // before the return, and the error page takes its title from the one given here.
        view.setBuilder(QStringLiteral("/exam-result"), {QStringLiteral("ExamResultScreen"), "نتيجة الاختبار"},
                        [](const RouteMatch& match, QWidget*) -> QWidget* {
                            ExamResultArgs::fromExtra(match.extra);
                            return nullptr;
                        });
        // Given a name and title but no function, the route shows a placeholder: the name goes
        // into the object name, the title into the title bar.
        view.setBuilder(QStringLiteral("/weekly-exam"), {QStringLiteral("WeeklyExamScreen"), "الاختبار الأسبوعي"});
        router.push(QStringLiteral("/weekly-exam"));
        auto* placeholder = qobject_cast<PageScaffold*>(view.currentPage());
        QCOMPARE(placeholder->objectName(), QStringLiteral("placeholder_WeeklyExamScreen"));
        QCOMPARE(placeholder->title(), QStringLiteral("الاختبار الأسبوعي"));
        // Replacing keeps home underneath, so the error page has somewhere to go back to, and
        // Escape leads there.
        router.replace(QStringLiteral("/exam-result"), {{QStringLiteral("total"), u"many"_s}});
        auto* error = qobject_cast<PageScaffold*>(view.currentPage());
        QCOMPARE(error->objectName(), QStringLiteral("routeErrorPage"));
        QCOMPARE(error->title(), QStringLiteral("نتيجة الاختبار"));
        QVERIFY(error->hasBackAction());
        QTest::keyClick(error, Qt::Key_Escape);
        QCOMPARE(router.location(), QStringLiteral("/student"));
    }
};

// Creates a full QApplication, which the widgets built in these tests need.
QTEST_MAIN(TestRouter)
#include "tst_router.moc"
