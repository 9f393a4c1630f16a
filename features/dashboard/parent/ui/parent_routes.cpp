#include "features/dashboard/parent/ui/parent_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/components/ui/page_scaffold.h"
#include "core/router/ui/router_view.h"

#include <QCoreApplication>

namespace {
const char* const kDashboardTitle = QT_TRANSLATE_NOOP("Routes", "لوحة ولي الأمر");
}

void addParentRoutes(RouteTable& table) {
    // Until the dashboard is built, its placeholder still carries the bell and the account menu, so that a
    // parent can sign out.
    table.addRoute(
        QStringLiteral("/parent"), QStringLiteral("ParentDashboardScreen"), kDashboardTitle,
        [](const PageContext& ctx, const RouteMatch&, QWidget*) {
            return ctx.homePage(qobject_cast<PageScaffold*>(makePlaceholderPage(
                QCoreApplication::translate("Routes", kDashboardTitle), QStringLiteral("ParentDashboardScreen"))));
        });
    table.addRoute(QStringLiteral("/referral-summary"), QStringLiteral("ReferralSummaryScreen"),
                   QT_TRANSLATE_NOOP("Routes", "برنامج الإحالة"));
}
