/*
 * Collects route and named-page declarations in the order they are added, then hands them to a
 * router view. Installing copies each builder into a closure, so the table itself may be a
 * temporary, while the context is captured by reference.
 */
#include "core/app/ui/route_table.h"

#include "core/router/ui/router_view.h"

void RouteTable::addRoute(QString path, QString name, const char* title, RouteBuilder build) {
    _routes.push_back({std::move(path), std::move(name), title, std::move(build)});
}

void RouteTable::addPage(QString name, const char* title, PageBuilder build) {
    _pages.push_back({std::move(name), title, std::move(build)});
}

QStringList RouteTable::routePaths() const {
    QStringList paths;
    for (const Route& route : _routes)
        paths << route.path;
    return paths;
}

void RouteTable::install(RouterView& view, const PageContext& context) const {
    for (const Route& route : _routes) {
        // Stays empty for a declaration without a builder; wrapping an empty function would hand
        // the view a callable that throws std::bad_function_call when invoked.
        RouterView::PageBuilder build;
        if (route.build)
            build = [&context, builder = route.build](const RouteMatch& match, QWidget* parent) {
                return builder(context, match, parent);
            };
        view.setBuilder(route.path, {route.name, route.title}, std::move(build));
    }
    for (const Page& page : _pages) {
        RouterView::NamedPageBuilder build;
        if (page.build)
            build = [&context, builder = page.build](const QVariantMap& args, QWidget* parent) {
                return builder(context, args, parent);
            };
        view.setPageBuilder({page.name, page.title}, std::move(build));
    }
}
