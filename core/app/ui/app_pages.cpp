#include "core/app/ui/page_context.h"
#include "core/app/ui/quorvane_app.h"
#include "core/app/ui/route_table.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/account_menu_button.h"
#include "core/components/ui/clipboard.h"
#include "core/components/ui/page_scaffold.h"
#include "core/i18n/locale_provider.h"
#include "core/registry/registry.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/auth_routes.h"
#include "features/dashboard/parent/ui/parent_routes.h"
#include "features/dashboard/student/ui/student_routes.h"
#include "features/dashboard/supervisor/ui/supervisor_routes.h"
#include "features/dashboard/teacher/ui/teacher_routes.h"
#include "features/exams/state/exam_test_hooks.h"
#include "features/live_classroom/ui/classroom_routes.h"
#include "features/monitoring/ui/exam_routes.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notifications_bell.h"
#include "features/students/ui/students_routes.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace {
// The enterprise workspace, which every signed-in role opens from the account menu.
const QString kEnterpriseWorkspace = QStringLiteral("EnterpriseWorkspaceScreen");
} // namespace

RouteTable appRouteTable() {
    RouteTable table;
    // In the order of the router's table.
    addAuthRoutes(table);
    addStudentsRoutes(table);
    addParentRoutes(table);
    addTeacherRoutes(table);
    addSupervisorRoutes(table);
    addStudentRoutes(table);
    addExamRoutes(table);
    addClassroomRoutes(table);
    table.addPage(kEnterpriseWorkspace, QT_TRANSLATE_NOOP("Routes", "التواصل والجدولة والتقييمات"));
    return table;
}

void QuorvaneApp::_registerPages() {
    _pageContext = std::make_unique<PageContext>(*this, _registry, _router, *_routerView, *_students);
    appRouteTable().install(*_routerView, *_pageContext);

    // Test builds may open a weekly exam once the student's home shows (tests that run the real program).
    if (const std::optional<QVariantMap> exam = examtesthooks::examToOpen()) {
        auto opened = std::make_shared<bool>(false);
        auto openOnHome = [this, extra = *exam, opened] {
            if (*opened || _router.location() != QLatin1String("/student"))
                return;
            *opened = true;
            QTimer::singleShot(0, this, [this, extra] { _router.push(QStringLiteral("/weekly-exam"), extra); });
        };
        connect(&_router, &AppRouter::changed, this, openOnHome);
        // A restored session may have reached the home before the pages were registered.
        openOnHome();
    }
}

// A role's home page gets the notifications bell and the account menu at the end of its title bar.
QWidget* QuorvaneApp::homePage(PageScaffold* page) {
    page->addTitleBarWidget(new NotificationsBell(_registry.get<NotificationsProvider>()));
    RouterView& view = *_routerView;
    // The sessions hub follows the signed-in user itself, so every way of signing out forgets the sessions.
    auto* menu =
        new AccountMenuButton(_auth, _locale, _router, *_dialogs, [&view] { view.openPage(kEnterpriseWorkspace); });
    page->addTitleBarWidget(menu);
    return page;
}

PageContext::PageContext(QuorvaneApp& app, Registry& registry, AppRouter& router, RouterView& view,
                         StudentsService& students)
    : registry(registry)
    , router(router)
    , view(view)
    , students(students)
    , _app(app) {}

AuthProvider& PageContext::auth() const {
    return registry.get<AuthProvider>();
}
BrandingProvider& PageContext::branding() const {
    return registry.get<BrandingProvider>();
}
LocaleProvider& PageContext::locale() const {
    return registry.get<LocaleProvider>();
}
Dialogs& PageContext::dialogs() const {
    return _app.dialogs();
}
FilePicker& PageContext::filePicker() const {
    return _app.filePicker();
}
const std::optional<engine::MethodChannel>& PageContext::pdfChannel() const {
    return _app.pdfChannel();
}
const std::optional<engine::MethodChannel>& PageContext::storageChannel() const {
    return _app.storageChannel();
}
ApiClient& PageContext::api() const {
    return _app.api();
}
Clipboard& PageContext::clipboard() const {
    static SystemClipboard clipboard;
    return clipboard;
}
QWidget* PageContext::homePage(PageScaffold* page) const {
    return _app.homePage(page);
}
