/*
 * Registers the student's home page under a path and the assignments page under its name alone.
 * The home page receives its services from the page context, and a callback that opens the
 * assignments by that name.
 */
#include "features/dashboard/student/ui/student_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/registry/registry.h"
#include "core/router/ui/router_view.h"
#include "features/dashboard/student/ui/student_home_screen.h"
#include "features/live_classroom/state/sessions_hub_provider.h"

#include <QCoreApplication>

namespace {
const QString kAssignments = QStringLiteral("StudentAssignmentsScreen");
}

void addStudentRoutes(RouteTable& table) {
    table.addRoute(QStringLiteral("/student"), QStringLiteral("StudentHomeScreen"),
                   QT_TRANSLATE_NOOP("Routes", "الصفحة الرئيسية للطالب"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) {
                       // The callback outlives this call, so it captures the view itself instead
                       // of the context parameter; the view must live as long as the page.
                       RouterView& view = ctx.view;
                       return ctx.homePage(new StudentHomeScreen(
                           ctx.auth(), ctx.registry.get<SessionsHubProvider>(), ctx.router,
                           [&view] { view.openPage(kAssignments); }, parent));
                   });
    table.addPage(kAssignments, QT_TRANSLATE_NOOP("Routes", "الواجبات"));
}
