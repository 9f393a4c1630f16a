/*
 * Puts the live class page in the route table under "/classroom/:subject" and builds its screen
 * from the matched route. The screen is handed its provider, dialogs, file picker and PDF channel
 * from the page context, while closing the page, noting the entry and monitoring go through
 * callbacks. The provider behind a callback is looked up in the registry when the callback runs,
 * not when the page is built.
 */
#include "features/live_classroom/ui/classroom_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/registry/registry.h"
#include "core/router/app_router.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/live_classroom/ui/live_classroom_screen.h"
#include "features/monitoring/state/monitoring_provider.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QWidget* classroomPage(const PageContext& ctx, const RouteMatch& match, QWidget* parent) {
    LiveClassroomArgs args = LiveClassroomArgs::fromRoute(match);
    // The hooks run after this function has returned, so they capture the router and the registry
    // by reference; both have to outlive the screen's last call.
    AppRouter& router = ctx.router;
    Registry& registry = ctx.registry;
    LiveClassroomHooks hooks;
    // After the click or key that closed it has been handled.
    hooks.closePage = [&router] {
        // With the router as the timer's context object the call is dropped if the router goes
        // first. A pop() that returns false leads to "/" instead.
        QTimer::singleShot(0, &router, [&router] {
            if (!router.pop())
                router.go(QStringLiteral("/"));
        });
    };
    // The teacher's dashboard completes a class on the way back only when the page got into it.
    hooks.entered = [&registry](QString sessionId) { registry.get<SessionsHubProvider>().noteClassEntered(sessionId); };
    hooks.beginMonitoring = [&registry](QString subject) {
        registry.get<MonitoringProvider>().beginMonitoring(subject);
    };
    hooks.endMonitoring = [&registry] { registry.get<MonitoringProvider>().endMonitoring(); };
    hooks.reportLessonViolation = [&registry](QString subject) {
        registry.get<MonitoringProvider>().reportLessonViolation(subject);
    };
    return new LiveClassroomScreen(registry.get<ClassroomProvider>(), ctx.dialogs(), ctx.filePicker(), ctx.pdfChannel(),
                                   std::move(args), std::move(hooks), parent);
}

} // namespace

// QT_TRANSLATE_NOOP only marks the title for extraction and passes the source text on, so showing
// it translated takes a lookup in the same "Routes" context.
void addClassroomRoutes(RouteTable& table) {
    table.addRoute(QStringLiteral("/classroom/:subject"), QStringLiteral("LiveClassroomScreen"),
                   QT_TRANSLATE_NOOP("Routes", "الحصة المباشرة"), classroomPage);
}
