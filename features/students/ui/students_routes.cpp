/*
 * Registers two paths that open the same screen, differing in their title and in the flag passed
 * to its constructor. Each page is created with the given parent, which owns it.
 */
#include "features/students/ui/students_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "features/students/ui/onboarding_child_setup_screen.h"

#include <QCoreApplication>

void addStudentsRoutes(RouteTable& table) {
    // The first child right after registration, and a further child from the parent's area.
    table.addRoute(QStringLiteral("/onboarding-child"), QStringLiteral("OnboardingChildSetupScreen"),
                   QT_TRANSLATE_NOOP("Routes", "إعداد ملف الطالب"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
                       // False means the first child: no back action, and a successful save goes
                       // to the parent's home.
                       return new OnboardingChildSetupScreen(ctx.auth(), ctx.students, ctx.router, false, parent);
                   });
    table.addRoute(QStringLiteral("/add-child"), QStringLiteral("OnboardingChildSetupScreen"),
                   QT_TRANSLATE_NOOP("Routes", "إضافة طالب"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
                       // True allows a back action, and a save returns to the previous page if
                       // there is one.
                       return new OnboardingChildSetupScreen(ctx.auth(), ctx.students, ctx.router, true, parent);
                   });
}
