#pragma once

#include "core/router/app_router.h"

#include <QMap>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

// Shows the router's page stack: one widget per entry, built on first sight and kept while the entry stays
// in the stack, so a page keeps its state under pages pushed on top of it. Only the top page is visible.
class RouterView : public QStackedWidget {
    Q_OBJECT

public:
    // Builds a route's page as a child of `parent` (the view): a page made elsewhere and moved in would have
    // its style applied twice, since moving a styled widget styles it and everything in it anew.
    using PageBuilder = std::function<QWidget*(const RouteMatch&, QWidget* parent)>;

    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);
    // Builds no page until rebuild() or the router's next change: for a view whose builders are set after it is
    // made, which would otherwise build a placeholder for the current route only to throw it away.
    struct Deferred {};
    RouterView(AppRouter& router, Deferred, QWidget* parent = nullptr);

    // The builder for one route pattern of the table; routes without one show a placeholder naming the page.
    void setBuilder(const QString& routePath, PageBuilder builder);
    // The page class each route shows (used by placeholders and error pages).
    static QString screenName(const RouteMatch& match);

    QWidget* currentPage() const { return currentWidget(); }
    // A page outside the route table (opened from a menu), shown over the current route until it is closed
    // with closePage() or the route changes.
    void pushPage(QWidget* page);
    void closePage(QWidget* page);
    // Rebuilds every page (after a language or theme change).
    void rebuild();

private:
    void _sync();
    QWidget* _build(const RouteMatch& match);

    AppRouter& _router;
    QMap<QString, PageBuilder> _builders;
    QMap<int, QPointer<QWidget>> _pages; // by navigation key
    QList<QPointer<QWidget>> _overlays;
};

// A page that names what will stand here, used for routes whose pages are not built yet.
QWidget* makePlaceholderPage(const QString& title, const QString& screen);
// The page shown instead of one whose navigation arguments were unusable.
QWidget* makeErrorPage(const QString& title, const QString& reason);
