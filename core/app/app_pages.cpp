/*
 * Binds the four role home paths to one builder, which takes a screen name from the matched route
 * and makes a placeholder page with an account menu. That menu receives a callback that pushes a
 * second placeholder over the home page, and the second page's back action closes it through the
 * same router view.
 */
#include "core/app/page_scaffold.h"
#include "core/app/quorvane_app.h"
#include "core/components/account_menu_button.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"

// The pages of the route table, built by the router view when their entry comes up.

void QuorvaneApp::_registerPages() {
    for (const QString& home : {QStringLiteral("/parent"), QStringLiteral("/teacher"), QStringLiteral("/supervisor"),
                                QStringLiteral("/student")}) {
        _routerView->setBuilder(home,
                                [this](const RouteMatch& match) { return _homePage(RouterView::screenName(match)); });
    }
}

QWidget* QuorvaneApp::_homePage(const QString& screen) {
    auto* page = qobject_cast<PageScaffold*>(makePlaceholderPage(screen, screen));
    auto openEnterprise = [this] {
        auto* workspace = qobject_cast<PageScaffold*>(
            makePlaceholderPage(QStringLiteral("التواصل والجدولة والتقييمات"), QStringLiteral("EnterpriseWorkspace")));
        // Captures the pointer by value, because the local variable is gone when the action runs.
        workspace->setBackAction([this, workspace] { _routerView->closePage(workspace); });
        _routerView->pushPage(workspace);
    };
    auto* menu = new AccountMenuButton(_auth, _locale, _router, *_dialogs, openEnterprise);
    page->addAction(menu);
    return page;
}
