/*
 * Registers the weekly exam's pages with the route table: the exam, its two closing pages, and the
 * teacher's builder and exam list. Each entry pairs a name and a title with a factory that runs
 * when the page is opened and takes its services from the page context. Entries added as routes
 * also have a path and read their arguments from the match's extra data, while those added as
 * pages get an argument map and are opened by name. The factories return plain widgets, and the
 * teacher's pages are wired to close themselves through the router view.
 */
#include "features/monitoring/ui/exam_routes.h"

#include "core/app/ui/page_context.h"
#include "core/app/ui/route_table.h"
#include "core/components/ui/page_scaffold.h"
#include "core/registry/registry.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "core/services/secure_storage_service.h"
#include "features/exams/ui/exam_builder_screen.h"
#include "features/exams/ui/my_exams_screen.h"
#include "features/exams/ui/weekly_exam_screen.h"
#include "features/monitoring/models/exam_route_args.h"
#include "features/monitoring/state/monitoring_provider.h"
#include "features/monitoring/ui/exam_outcome_screens.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace {
// Only marked for translation here; the lookup happens at run time under the context "Routes",
// which has to be the same in both places. It is a constant because the route and the error page
// share it.
const char* const kWeeklyExamTitle = QT_TRANSLATE_NOOP("Routes", "الاختبار الأسبوعي");
}

void addExamRoutes(RouteTable& table) {
    table.addRoute(
        QString::fromLatin1(WeeklyExamArgs::kPath), QStringLiteral("WeeklyExamScreen"), kWeeklyExamTitle,
        [](const PageContext& ctx, const RouteMatch& match, QWidget* parent) -> QWidget* {
            WeeklyExamArgs args = WeeklyExamArgs::fromExtra(match.extra);
            // The attempt's mark lives in the encrypted storage: without it the exam does not open.
            if (!ctx.storageChannel()) {
                return makeErrorPage(QCoreApplication::translate("Routes", kWeeklyExamTitle),
                                     QCoreApplication::translate("Routes", "لا يتوفر التخزين الآمن على هذا الجهاز."));
            }
            // Each exam page gets its own storage service over the context's channel. Sharing the
            // pointer lets work still running in the page keep the service alive, but the channel
            // itself is only borrowed.
            return new WeeklyExamScreen(ctx.api(), std::make_shared<SecureStorageService>(*ctx.storageChannel()),
                                        ctx.clipboard(), ctx.auth(), ctx.registry.get<MonitoringProvider>(), ctx.router,
                                        std::move(args), {}, parent);
        });
    // The teacher's exam builder (with the subjects of the teacher's programs) and the teacher's exam list.
    table.addPage(QStringLiteral("ExamBuilderScreen"), QT_TRANSLATE_NOOP("Routes", "إنشاء اختبار أسبوعي"),
                  [](const PageContext& ctx, const QVariantMap& args, QWidget* parent) -> QWidget* {
                      // Without a "subjects" argument the list is empty.
                      auto* builder = new ExamBuilderScreen(
                          ctx.api(), args.value(QStringLiteral("subjects")).toStringList(), {}, parent);
                      // The hooks run long after this call, so they capture the view itself and
                      // not the context they came from.
                      RouterView& view = ctx.view;
                      ExamBuilderScreen::Hooks hooks;
                      // The guarded pointer turns null once the page is destroyed, so a late close
                      // request does nothing.
                      hooks.close = [&view, page = QPointer<QWidget>(builder)] {
                          if (page)
                              view.closePage(page);
                      };
                      // The name has to match the one MyExamsScreen is registered under below.
                      hooks.openMyExams = [&view] { view.openPage(QStringLiteral("MyExamsScreen")); };
                      builder->setHooks(std::move(hooks));
                      return builder;
                  });
    table.addPage(QStringLiteral("MyExamsScreen"), QT_TRANSLATE_NOOP("Routes", "اختباراتي"),
                  [](const PageContext& ctx, const QVariantMap&, QWidget* parent) -> QWidget* {
                      auto* list = new MyExamsScreen(ctx.api(), {}, parent);
                      RouterView& view = ctx.view;
                      // Going back closes this very page, under the same guard as in the builder.
                      list->setBackAction([&view, page = QPointer<QWidget>(list)] {
                          if (page)
                              view.closePage(page);
                      });
                      return list;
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
