#pragma once

#include "core/router/app_router.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

// Shows the router's page stack: one widget per entry, built on first sight and kept while the entry stays
// in the stack, so a page keeps its state under pages pushed on top of it. Only the top page is visible.
//
// Besides the routes, the view knows pages opened by name over the current route (from menus and buttons, with
// a map of arguments); those stay until they are closed or the route changes.
class RouterView : public QStackedWidget {
    Q_OBJECT

public:
    // Builds a route's page as a child of `parent` (the view): a page made elsewhere and moved in would have
    // its style applied twice, since moving a styled widget styles it and everything in it anew. A builder that
    // throws (RouteArgumentError for unusable navigation arguments) gets the error page instead.
    using PageBuilder = std::function<QWidget*(const RouteMatch&, QWidget* parent)>;
    using NamedPageBuilder = std::function<QWidget*(const QVariantMap& args, QWidget* parent)>;

    // How a page is known when it cannot be shown itself: `name` (the page's class, for object names and logs)
    // and `title`, an Arabic source text marked with QT_TRANSLATE_NOOP("Routes", …), translated when shown.
    struct PageInfo {
        QString name;
        const char* title = "";
    };

    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);
    // Builds no page until rebuild() or the router's next change: for a view whose builders are set after it is
    // made, which would otherwise build a placeholder for the current route only to throw it away.
    struct Deferred {};
    RouterView(AppRouter& router, Deferred, QWidget* parent = nullptr);

    // The page of one route pattern of the table; a route without a builder shows a placeholder with its title.
    void setBuilder(const QString& routePath, PageInfo info, PageBuilder builder = {});
    void setBuilder(const QString& routePath, PageBuilder builder) { setBuilder(routePath, {}, std::move(builder)); }
    // A page opened by name with openPage(); without a builder it opens a placeholder with its title.
    void setPageBuilder(PageInfo info, NamedPageBuilder builder = {});
    QStringList pageNames() const { return _namedPages.keys(); }
    // The title of a route pattern, translated (the pattern itself when it was given none).
    QString routeTitle(const QString& routePath) const;

    QWidget* currentPage() const { return currentWidget(); }
    // Opens the page registered under `name` over the current route and returns it. An unknown name or unusable
    // arguments open the error page. A page with a title bar and no back action of its own closes on back.
    QWidget* openPage(const QString& name, const QVariantMap& args = {});
    // A page outside the route table, shown over the current route until it is closed with closePage() or the
    // route changes.
    void pushPage(QWidget* page);
    void closePage(QWidget* page);
    // Rebuilds every page (after a language or theme change).
    void rebuild();

private:
    struct Route {
        PageInfo info;
        PageBuilder build;
    };
    struct NamedPage {
        PageInfo info;
        NamedPageBuilder build;
    };
    void _sync();
    QWidget* _build(const RouteMatch& match, bool pushed);

    AppRouter& _router;
    QHash<QString, Route> _routes;
    QMap<QString, NamedPage> _namedPages;
    QMap<int, QPointer<QWidget>> _pages; // by navigation key
    QList<QPointer<QWidget>> _overlays;
};

// A page that says it is still being prepared, under the page's translated title; `name` becomes part of its
// object name ("placeholder_" + name).
QWidget* makePlaceholderPage(const QString& title, const QString& name);
// The page shown instead of one that could not be built, under the page's translated title.
QWidget* makeErrorPage(const QString& title, const QString& reason);
