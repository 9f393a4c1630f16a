#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class RouteGuard;

// One entry of the page stack: the matched route and its arguments.
struct RouteMatch {
    QString routePath; // the table's pattern, e.g. "/classroom/:subject"
    // The path without query, e.g. "/classroom/math": segments readable as text, with only "%", "/", "?" and "#"
    // inside a segment escaped, so that matching it again gives the same route and parameters.
    QString location;
    QMap<QString, QString> pathParams; // ":subject" → "math", decoded
    QUrlQuery query;
    QVariantMap extra; // the extra object of the navigation (empty when none)
    int key = 0;       // unique per navigation, so a view can tell pages apart

    QString uri() const; // location plus query, as navigated to
};

// Path-based navigation over a page stack. Before every navigation, and whenever the signed-in user changes
// (the guard notifies), the redirect rule decides where the user may be. Pages are built by the view from the
// stack.
class AppRouter : public QObject {
    Q_OBJECT

public:
    // The route table, in order.
    static const QStringList routes;

    explicit AppRouter(RouteGuard& guard, QObject* parent = nullptr);

    // go: replace the whole stack; push: add on top; replace: swap the top; pop: back (false at the root).
    void go(const QString& uri, QVariantMap extra = {});
    void push(const QString& uri, QVariantMap extra = {});
    void replace(const QString& uri, QVariantMap extra = {});
    bool pop();

    // push with a return, so the pusher learns when the user is back without watching every route change:
    // `onPopped` runs once, when the pushed entry leaves the stack through pop() (after `changed`, so the page
    // below is showing again), unless `context` is gone by then. An entry that replace() swaps for another hands
    // its return on to that one: a flow that replaces its own pages (an exam leaving for its result) returns when
    // its last page is popped. go(), a redirect, or a pushed navigation that a redirect turned into go() drop the
    // return unrun: the stack the pusher belonged to is gone.
    void push(const QString& uri, QVariantMap extra, QObject* context, std::function<void()> onPopped);
    bool canPop() const { return _stack.size() > 1; }

    const std::vector<RouteMatch>& stack() const { return _stack; }
    const RouteMatch& current() const { return _stack.back(); }
    QString location() const { return current().location; }

    // The redirect rule: where to go instead of `location`, or none to stay.
    static std::optional<QString> buildRedirect(const RouteGuard& guard, const QString& location);
    std::optional<QString> redirect(const QString& location) const { return buildRedirect(_guard, location); }
    static bool isPublicPath(const QString& path);
    // The role whose area the path belongs to ("parent", "teacher", ...) or empty.
    static QString roleForPath(const QString& path);
    // The route pattern matching a path, with its parameters; none when no route matches.
    static std::optional<RouteMatch> match(const QString& uri);

Q_SIGNALS:
    // The page stack changed.
    void changed();

private:
    enum class Mode { go, push, replace };
    struct Return {
        QPointer<QObject> context;
        std::function<void()> onPopped;
    };
    void _navigate(QString uri, QVariantMap extra, Mode mode, std::optional<Return> onReturn = std::nullopt);
    void _reevaluate();

    RouteGuard& _guard;
    std::vector<RouteMatch> _stack;
    // The returns of pushed entries, by navigation key.
    QHash<int, Return> _returns;
    int _nextKey = 1;
};
