#include "features/monitoring/ui/exam_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/components/ui/page_scaffold.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/monitoring/models/exam_route_args.h"
#include "features/monitoring/ui/exam_outcome_screens.h"

#include <QCoreApplication>

namespace {
const char* const kWeeklyExamTitle = QT_TRANSLATE_NOOP("Routes", "الاختبار الأسبوعي");
}

void addExamRoutes(RouteTable& table) {
    table.addRoute(QString::fromLatin1(WeeklyExamArgs::kPath), QStringLiteral("WeeklyExamScreen"), kWeeklyExamTitle,
                   [](const PageContext& ctx, const RouteMatch& match, QWidget*) {
                       // Arguments of the wrong type fail here already, as they will on the page.
                       WeeklyExamArgs::fromExtra(match.extra);
                       auto* page = qobject_cast<PageScaffold*>(
                           makePlaceholderPage(QCoreApplication::translate("Routes", kWeeklyExamTitle),
                                               QStringLiteral("WeeklyExamScreen")));
                       AppRouter& router = ctx.router;
                       page->setBackAction([&router] { router.pop(); });
                       return page;
                   });
    table.addRoute(QString::fromLatin1(ExamCancelledArgs::kPath), QStringLiteral("RedExamCancelledScreen"),
                   QT_TRANSLATE_NOOP("Routes", "تم إلغاء الاختبار"),
                   [](const PageContext& ctx, const RouteMatch& match, QWidget* parent) -> QWidget* {
                       return new RedExamCancelledScreen(ctx.router, ExamCancelledArgs::fromExtra(match.extra), parent);
                   });
    table.addRoute(QString::fromLatin1(ExamResultArgs::kPath), QStringLiteral("ExamResultScreen"),
                   QT_TRANSLATE_NOOP("Routes", "نتيجة الاختبار"),
                   [](const PageContext& ctx, const RouteMatch& match, QWidget* parent) -> QWidget* {
                       return new ExamResultScreen(ctx.router, ExamResultArgs::fromExtra(match.extra), parent);
                   });
}
