/*
 * Registers the supervisor's path with a placeholder page that is dressed as a home page by the
 * page context.
 */
#include "features/dashboard/supervisor/ui/supervisor_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/components/ui/page_scaffold.h"
#include "core/router/ui/router_view.h"

#include <QCoreApplication>

namespace {
// The macro only marks the text for translation; the lookup happens when the page is built, in the
// language of that moment.
const char* const kDashboardTitle = QT_TRANSLATE_NOOP("Routes", "لوحة المشرف");
}

void addSupervisorRoutes(RouteTable& table) {
    // Until the dashboard is built, its placeholder still carries the bell and the account menu.
    table.addRoute(
        QStringLiteral("/supervisor"), QStringLiteral("SupervisorDashboardScreen"), kDashboardTitle,
        [](const PageContext& ctx, const RouteMatch&, QWidget*) {
            return ctx.homePage(qobject_cast<PageScaffold*>(makePlaceholderPage(
                QCoreApplication::translate("Routes", kDashboardTitle), QStringLiteral("SupervisorDashboardScreen"))));
        });
}
