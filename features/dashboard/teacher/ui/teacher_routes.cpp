/*
 * Registers the route /teacher, whose builder creates the dashboard and turns its exam request
 * into an opened page.
 */
#include "features/dashboard/teacher/ui/teacher_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/registry/registry.h"
#include "core/router/ui/router_view.h"
#include "features/dashboard/teacher/ui/teacher_dashboard_screen.h"
#include "features/live_classroom/state/sessions_hub_provider.h"

#include <QCoreApplication>

void addTeacherRoutes(RouteTable& table) {
    // QT_TRANSLATE_NOOP only marks the title for extraction, so the table receives the
    // untranslated source text.
    table.addRoute(
        QStringLiteral("/teacher"), QStringLiteral("TeacherDashboardScreen"),
        QT_TRANSLATE_NOOP("Routes", "لوحة المدرس"), [](const PageContext& ctx, const RouteMatch&, QWidget* parent) {
            auto* dashboard = new TeacherDashboardScreen(ctx.auth(), ctx.registry.get<SessionsHubProvider>(),
                                                         ctx.router, ctx.dialogs(), parent);
            RouterView& view = ctx.view;
            // The dashboard is also the context object, so the connection ends with it. The lambda
            // captures the view rather than ctx, which is only a parameter of this builder.
            QObject::connect(
                dashboard, &TeacherDashboardScreen::examBuilderRequested, dashboard,
                [&view](const QStringList& subjects) {
                    view.openPage(QStringLiteral("ExamBuilderScreen"), {{QStringLiteral("subjects"), subjects}});
                });
            return ctx.homePage(dashboard);
        });
}
