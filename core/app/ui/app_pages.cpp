#include "core/components/ui/page_scaffold.h"
#include "core/app/ui/quorvane_app.h"
#include "core/components/ui/account_menu_button.h"
#include "core/network/api_client.h"
#include "core/registry/registry.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "core/router/ui/router_view.h"
#include "core/sdui/sdui_provider.h"
#include "features/auth/models/otp_screen_args.h"
#include "features/auth/ui/login_screen.h"
#include "features/auth/ui/otp_verification_screen.h"
#include "features/auth/ui/phone_login_screen.h"
#include "features/auth/ui/register_screen.h"
#include "features/auth/ui/role_selection_screen.h"
#include "features/auth/ui/student_access_code_screen.h"
#include "features/dashboard/student/ui/student_home_screen.h"
#include "features/dashboard/teacher/ui/teacher_dashboard_screen.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/live_classroom/ui/live_classroom_screen.h"
#include "features/monitoring/state/monitoring_provider.h"
#include "features/monitoring/ui/exam_outcome_screens.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notifications_bell.h"
#include "features/students/ui/onboarding_child_setup_screen.h"

#include <QTimer>

// The pages of the route table, built by the router view when their entry comes up.

void QuorvaneApp::_registerPages() {
    RouterView& view = *_routerView;
    view.setBuilder(QStringLiteral("/"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new RoleSelectionScreen(
            _branding, _registry.get<SduiProvider>(), [this] { _router.push(QStringLiteral("/login")); },
            [this] { _router.push(QStringLiteral("/register")); },
            [this] { _router.push(QStringLiteral("/student-login")); }, parent);
    });
    view.setBuilder(QStringLiteral("/login"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new LoginScreen(_auth, _router, parent);
    });
    view.setBuilder(QStringLiteral("/register"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new RegisterScreen(_branding, _router, parent);
    });
    view.setBuilder(QStringLiteral("/register/:role"), [this](const RouteMatch& match, QWidget* parent) -> QWidget* {
        const UserRole role = match.pathParams.value(QStringLiteral("role")) == QLatin1String("teacher")
                                  ? UserRole::teacher
                                  : UserRole::parent;
        return new PhoneLoginScreen(_auth, _router, OtpPurpose::register_, role, parent);
    });
    view.setBuilder(QStringLiteral("/otp"), [this](const RouteMatch& match, QWidget* parent) -> QWidget* {
        // Opened without the arguments of a code request, the page to request one stands in.
        if (const auto args = OtpScreenArgs::fromExtra(match.extra))
            return new OtpVerificationScreen(_auth, _router, *args, {}, parent);
        return new LoginScreen(_auth, _router, parent);
    });
    view.setBuilder(QStringLiteral("/student-login"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new StudentAccessCodeScreen(_auth, _router, parent);
    });
    view.setBuilder(QStringLiteral("/onboarding-child"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new OnboardingChildSetupScreen(_auth, *_students, _router, false, parent);
    });
    view.setBuilder(QStringLiteral("/add-child"), [this](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new OnboardingChildSetupScreen(_auth, *_students, _router, true, parent);
    });
    view.setBuilder(QStringLiteral("/classroom/:subject"),
                    [this](const RouteMatch& match, QWidget* parent) { return _classroomPage(match, parent); });
    view.setBuilder(QStringLiteral("/exam-result"), [this](const RouteMatch& match, QWidget*) -> QWidget* {
        return ExamResultScreen::fromExtra(_router, match.extra);
    });
    view.setBuilder(QStringLiteral("/exam-cancelled"), [this](const RouteMatch& match, QWidget*) -> QWidget* {
        return RedExamCancelledScreen::fromExtra(_router, match.extra);
    });
    for (const QString& home : {QStringLiteral("/parent"), QStringLiteral("/supervisor")}) {
        view.setBuilder(home, [this](const RouteMatch& match, QWidget*) {
            const QString screen = RouterView::screenName(match);
            return _homePage(qobject_cast<PageScaffold*>(makePlaceholderPage(screen, screen)));
        });
    }
    view.setBuilder(QStringLiteral("/teacher"), [this](const RouteMatch&, QWidget* parent) {
        return _homePage(
            new TeacherDashboardScreen(_auth, _registry.get<SessionsHubProvider>(), _router, *_dialogs, parent));
    });
    view.setBuilder(QStringLiteral("/student"), [this](const RouteMatch&, QWidget* parent) {
        auto openAssignments = [this] {
            auto* assignments = qobject_cast<PageScaffold*>(
                makePlaceholderPage(tr("الواجبات"), QStringLiteral("StudentAssignmentsScreen")));
            assignments->setBackAction([this, assignments] { _routerView->closePage(assignments); });
            _routerView->pushPage(assignments);
        };
        return _homePage(
            new StudentHomeScreen(_auth, _registry.get<SessionsHubProvider>(), _router, openAssignments, parent));
    });
}

// A role's home page gets the notifications bell and the account menu at the end of its title bar.
QWidget* QuorvaneApp::_homePage(PageScaffold* page) {
    page->addTitleBarWidget(new NotificationsBell(_registry.get<NotificationsProvider>()));
    auto openEnterprise = [this] {
        auto* workspace = qobject_cast<PageScaffold*>(
            makePlaceholderPage(tr("التواصل والجدولة والتقييمات"), QStringLiteral("EnterpriseWorkspace")));
        workspace->setBackAction([this, workspace] { _routerView->closePage(workspace); });
        _routerView->pushPage(workspace);
    };
    // The sessions hub follows the signed-in user itself, so every way of signing out forgets the sessions.
    auto* menu = new AccountMenuButton(_auth, _locale, _router, *_dialogs, openEnterprise);
    page->addTitleBarWidget(menu);
    return page;
}

// The live class. The path names the subject, the query the part ("teacherView", "ghost": "true" sets it); the
// pages that open a real class add the session's "sessionId" and "channelName" to the extra object.
QWidget* QuorvaneApp::_classroomPage(const RouteMatch& match, QWidget* parent) {
    LiveClassroomArgs args;
    args.subject = match.pathParams.value(QStringLiteral("subject"));
    args.teacherView = match.query.queryItemValue(QStringLiteral("teacherView")) == QLatin1String("true");
    args.ghost = match.query.queryItemValue(QStringLiteral("ghost")) == QLatin1String("true");
    args.sessionId = RouteArgs::optionalText(match.extra, QStringLiteral("sessionId"));
    args.channelName = RouteArgs::optionalText(match.extra, QStringLiteral("channelName"));
    LiveClassroomHooks hooks;
    // After the click or key that closed it has been handled.
    hooks.closePage = [this] {
        QTimer::singleShot(0, this, [this] {
            if (!_router.pop())
                _router.go(QStringLiteral("/"));
        });
    };
    // The teacher's dashboard completes a class on the way back only when the page got into it.
    hooks.entered = [this](QString sessionId) { _registry.get<SessionsHubProvider>().noteClassEntered(sessionId); };
    hooks.beginMonitoring = [this](QString subject) { _registry.get<MonitoringProvider>().beginMonitoring(subject); };
    hooks.endMonitoring = [this] { _registry.get<MonitoringProvider>().endMonitoring(); };
    hooks.reportLessonViolation = [this](QString subject) {
        _registry.get<MonitoringProvider>().reportLessonViolation(subject);
    };
    return new LiveClassroomScreen(_registry.get<ClassroomProvider>(), *_dialogs, *_filePicker, _pdfChannel,
                                   std::move(args), std::move(hooks), parent);
}
