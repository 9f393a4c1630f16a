/*
 * Fills the route table with the sign-in and registration pages, each entry pairing a path and a
 * page name with a title and a function that builds the widget. Nothing is built here: the
 * functions run later with a page context, a route match and a parent. The first page leads to the
 * others by pushing paths, so its literals must agree with the paths registered below. What a page
 * needs from the visit comes from the match, either as a path segment or as the extra data handed
 * over with the navigation.
 */
#include "features/auth/ui/auth_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/registry/registry.h"
#include "core/router/app_router.h"
#include "core/sdui/sdui_provider.h"
#include "features/auth/models/otp_screen_args.h"
#include "features/auth/ui/login_screen.h"
#include "features/auth/ui/otp_verification_screen.h"
#include "features/auth/ui/phone_login_screen.h"
#include "features/auth/ui/register_screen.h"
#include "features/auth/ui/role_selection_screen.h"
#include "features/auth/ui/student_access_code_screen.h"

#include <QCoreApplication>

void addAuthRoutes(RouteTable& table) {
    // QT_TRANSLATE_NOOP only marks a title for the translation tools and yields the Arabic source
    // text, so the translation itself has to happen where the title is shown.
    table.addRoute(
        QStringLiteral("/"), QStringLiteral("RoleSelectionScreen"), QT_TRANSLATE_NOOP("Routes", "اختيار نوع الحساب"),
        [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
            // The callbacks run after this function has returned, so they capture the router
            // itself and not the context parameter.
            AppRouter& router = ctx.router;
            return new RoleSelectionScreen(
                ctx.branding(), ctx.registry.get<SduiProvider>(), [&router] { router.push(QStringLiteral("/login")); },
                [&router] { router.push(QStringLiteral("/register")); },
                [&router] { router.push(QStringLiteral("/student-login")); }, parent);
        });
    table.addRoute(QStringLiteral("/login"), QStringLiteral("LoginScreen"), QT_TRANSLATE_NOOP("Routes", "تسجيل الدخول"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
                       return new LoginScreen(ctx.auth(), ctx.router, parent);
                   });
    table.addRoute(QStringLiteral("/register"), QStringLiteral("RegisterScreen"),
                   QT_TRANSLATE_NOOP("Routes", "إنشاء حساب جديد"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
                       return new RegisterScreen(ctx.branding(), ctx.router, parent);
                   });
    table.addRoute(QStringLiteral("/register/:role"), QStringLiteral("PhoneLoginScreen"),
                   QT_TRANSLATE_NOOP("Routes", "التسجيل برقم الهاتف"),
                   [](const PageContext& ctx, const RouteMatch& match, QWidget* parent) -> QWidget* {
                       // Only "teacher" registers a teacher; every other segment registers a parent.
                       const UserRole role = match.pathParams.value(QStringLiteral("role")) == QLatin1String("teacher")
                                                 ? UserRole::teacher
                                                 : UserRole::parent;
                       // The role is fixed when the page is built: "/register/teacher" gives a
                       // teacher, while "/register/parent" and an unknown "/register/abc" both
                       // give a parent.
                       return new PhoneLoginScreen(ctx.auth(), ctx.router, OtpPurpose::register_, role, parent);
                   });
    table.addRoute(QStringLiteral("/otp"), QStringLiteral("OtpVerificationScreen"),
                   QT_TRANSLATE_NOOP("Routes", "التحقق من الرمز"),
                   [](const PageContext& ctx, const RouteMatch& match, QWidget* parent) -> QWidget* {
                       // Opened without the arguments of a code request, the page to request one stands in.
                       if (const auto args = OtpScreenArgs::fromExtra(match.extra))
                           return new OtpVerificationScreen(ctx.auth(), ctx.router, *args, {}, parent);
                       // The purpose was part of the lost arguments, so an interrupted
                       // registration ends up on the sign-in page too.
                       return new LoginScreen(ctx.auth(), ctx.router, parent);
                   });
    table.addRoute(QStringLiteral("/student-login"), QStringLiteral("StudentAccessCodeScreen"),
                   QT_TRANSLATE_NOOP("Routes", "دخول الطالب"),
                   [](const PageContext& ctx, const RouteMatch&, QWidget* parent) -> QWidget* {
                       return new StudentAccessCodeScreen(ctx.auth(), ctx.router, parent);
                   });
}
