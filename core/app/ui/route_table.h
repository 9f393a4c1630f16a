#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

class PageContext;
class QWidget;
class RouterView;
struct RouteMatch;

// The pages of the application, as each feature declares them beside its pages:
//   - routes: a pattern of the router's table (AppRouter::routes), the page's name and title, and its builder;
//   - pages opened by name over the current route (menus, buttons, the tour), with a map of arguments.
// A declaration without a builder shows a placeholder under its title. Titles are Arabic source texts marked
// with QT_TRANSLATE_NOOP("Routes", …), translated whenever a placeholder or an error page shows them.
//
//     void addParentRoutes(RouteTable& table) {
//         table.addRoute(QStringLiteral("/parent"), QStringLiteral("ParentDashboardScreen"),
//                        QT_TRANSLATE_NOOP("Routes", "لوحة ولي الأمر"),
//                        [](const PageContext& ctx, const RouteMatch&, QWidget* parent) { ... });
//     }
class RouteTable {
public:
    using RouteBuilder = std::function<QWidget*(const PageContext&, const RouteMatch&, QWidget* parent)>;
    using PageBuilder = std::function<QWidget*(const PageContext&, const QVariantMap& args, QWidget* parent)>;

    struct Route {
        QString path;
        QString name;
        const char* title;
        RouteBuilder build;
    };
    struct Page {
        QString name;
        const char* title;
        PageBuilder build;
    };

    void addRoute(QString path, QString name, const char* title, RouteBuilder build = {});
    void addPage(QString name, const char* title, PageBuilder build = {});

    const std::vector<Route>& routes() const { return _routes; }
    const std::vector<Page>& pages() const { return _pages; }
    QStringList routePaths() const;

    // Hands every declaration to the view, its builder bound to `context` (which must outlive the view).
    void install(RouterView& view, const PageContext& context) const;

private:
    std::vector<Route> _routes;
    std::vector<Page> _pages;
};

// Every feature's declarations, assembled in the order of the router's table.
RouteTable appRouteTable();
