/*
 * Resolves addresses against a route table and keeps the stack of open pages. go(), push() and
 * replace() all run through _navigate(), which matches the address, follows the redirect rule for
 * the current user, changes the stack and then emits changed(). pop() shortens the stack without
 * consulting the rule. _returns runs beside the stack, keyed by navigation key, and has to change
 * together with it.
 */
#include "core/router/app_router.h"

#include "core/router/route_guard.h"

#include <QUrl>

namespace {

// Redirects that lead to further redirects are followed this far; the rule itself never chains deeper.
constexpr int kMaxRedirects = 5;

// Empty parts are skipped, so "/login/" and "//login" both read as "/login", and "/" has no
// segments at all.
QStringList segments(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A path's segments as their texts. The path is split while still percent-encoded and each segment is decoded
// afterwards, so that a value holding "/" (sent as %2F) stays one segment.
QStringList decodedSegments(const QString& encodedPath) {
    QStringList parts = segments(encodedPath);
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    return parts;
}

// A segment's text written back into a path: only the characters that would change how the path is read again
// are escaped ("%" first, so the escapes themselves survive), everything else stays readable.
QString escapedSegment(QString text) {
    // Were "%" escaped last, "a/b" would first become "a%2Fb" and then "a%252Fb", which reads back
    // as the text "a%2Fb".
    text.replace(QLatin1Char('%'), QLatin1String("%25"));
    text.replace(QLatin1Char('/'), QLatin1String("%2F"));
    text.replace(QLatin1Char('?'), QLatin1String("%3F"));
    text.replace(QLatin1Char('#'), QLatin1String("%23"));
    return text;
}

} // namespace

const QStringList AppRouter::routes = {
    QStringLiteral("/"),
    QStringLiteral("/login"),
    QStringLiteral("/register"),
    QStringLiteral("/register/:role"),
    QStringLiteral("/otp"),
    QStringLiteral("/student-login"),
    QStringLiteral("/onboarding-child"),
    QStringLiteral("/add-child"),
    QStringLiteral("/parent"),
    QStringLiteral("/referral-summary"),
    QStringLiteral("/teacher"),
    QStringLiteral("/supervisor"),
    QStringLiteral("/student"),
    QStringLiteral("/weekly-exam"),
    QStringLiteral("/exam-cancelled"),
    QStringLiteral("/exam-result"),
    QStringLiteral("/classroom/:subject"),
};

QString RouteMatch::uri() const {
    return query.isEmpty() ? location : location + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

AppRouter::AppRouter(RouteGuard& guard, QObject* parent)
    : QObject(parent)
    , _guard(guard) {
    // The first navigation fills the stack, and every later operation leaves at least one entry,
    // which current() relies on.
    connect(&_guard, &RouteGuard::changed, this, &AppRouter::_reevaluate);
    _navigate(QStringLiteral("/"), {}, Mode::go);
}

bool AppRouter::isPublicPath(const QString& path) {
    return path == QLatin1String("/") || path == QLatin1String("/login") || path == QLatin1String("/otp") ||
           path == QLatin1String("/student-login") || path.startsWith(QLatin1String("/register"));
}

// Paths outside these areas, such as "/weekly-exam" or "/classroom/math", give an empty role,
// which buildRedirect() leaves open to every signed-in user that has a role. "/student-login"
// shares the "/student" prefix but is a public page, hence the exception.
QString AppRouter::roleForPath(const QString& path) {
    if (path.startsWith(QLatin1String("/parent")) || path == QLatin1String("/add-child") ||
        path.startsWith(QLatin1String("/referral-summary")))
        return QStringLiteral("parent");
    if (path.startsWith(QLatin1String("/teacher")))
        return QStringLiteral("teacher");
    if (path.startsWith(QLatin1String("/supervisor")))
        return QStringLiteral("supervisor");
    if (path.startsWith(QLatin1String("/student")) && path != QLatin1String("/student-login"))
        return QStringLiteral("student");
    return {};
}

std::optional<QString> AppRouter::buildRedirect(const RouteGuard& guard, const QString& location) {
    if (const auto user = guard.signedInUser()) {
        // A user without a role is held at "/"; returning none there keeps the rule from
        // redirecting the page to itself.
        if (user->role.isEmpty())
            return location == QLatin1String("/") ? std::nullopt : std::optional<QString>(QStringLiteral("/"));
        if (isPublicPath(location)) {
            // "/onboarding-child" is neither public nor in a role's area, so the next pass of the
            // rule lets the parent stay there.
            if (user->role == QLatin1String("parent") && !user->hasChildren)
                return QStringLiteral("/onboarding-child");
            return user->homePath;
        }
        const QString pathRole = roleForPath(location);
        if (!pathRole.isEmpty() && pathRole != user->role) {
            // A teacher who also supervises keeps the role "teacher", so the supervisor pages need
            // this exception to the role comparison.
            if (user->role == QLatin1String("teacher") && user->isSupervisor &&
                location.startsWith(QLatin1String("/supervisor")))
                return std::nullopt;
            return user->homePath;
        }
        return std::nullopt;
    }
    if (!isPublicPath(location))
        return QStringLiteral("/");
    return std::nullopt;
}

// For "/classroom/a%2Fb?x=1" the parts are "classroom" and "a/b"; the location becomes
// "/classroom/a%2Fb", the parameter "subject" holds "a/b", and the query is kept apart.
std::optional<RouteMatch> AppRouter::match(const QString& uri) {
    const QUrl url(uri);
    // QUrl::path() would decode %2F into a separator; split the encoded form instead.
    const QStringList parts = decodedSegments(url.path(QUrl::FullyEncoded));
    QString path;
    for (const QString& part : parts)
        path += QLatin1Char('/') + escapedSegment(part);
    if (path.isEmpty())
        path = QStringLiteral("/");
    for (const QString& route : routes) {
        const QStringList pattern = segments(route);
        // Equal sizes keep parts[i] in range below, and tell "/register" from "/register/:role".
        if (pattern.size() != parts.size())
            continue;
        RouteMatch m;
        bool ok = true;
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':')))
                m.pathParams.insert(pattern[i].mid(1), parts[i]);
            else
                ok = pattern[i] == parts[i];
        }
        if (!ok)
            continue;
        m.routePath = route;
        m.location = path;
        m.query = QUrlQuery(url);
        return m;
    }
    return std::nullopt;
}

void AppRouter::go(const QString& uri, QVariantMap extra) {
    _navigate(uri, std::move(extra), Mode::go);
}
void AppRouter::push(const QString& uri, QVariantMap extra) {
    _navigate(uri, std::move(extra), Mode::push);
}
// The context is held through a QPointer, which turns null when the object is destroyed; pop()
// then skips the callback.
void AppRouter::push(const QString& uri, QVariantMap extra, QObject* context, std::function<void()> onPopped) {
    _navigate(uri, std::move(extra), Mode::push, Return{context, std::move(onPopped)});
}
void AppRouter::replace(const QString& uri, QVariantMap extra) {
    _navigate(uri, std::move(extra), Mode::replace);
}

bool AppRouter::pop() {
    if (_stack.size() <= 1)
        return false;
    // Taken before the entry is removed, because current() names the page below afterwards. The
    // local copy also survives a listener of changed() that navigates and clears _returns.
    const std::optional<Return> onReturn =
        _returns.contains(current().key) ? std::optional(_returns.take(current().key)) : std::nullopt;
    _stack.pop_back();
    Q_EMIT changed();
    // Checked only now: a listener of `changed` may have closed the pusher.
    if (onReturn && onReturn->context && onReturn->onPopped)
        onReturn->onPopped();
    return true;
}

void AppRouter::_navigate(QString uri, QVariantMap extra, Mode mode, std::optional<Return> onReturn) {
    std::optional<RouteMatch> target = match(uri);
    // An unknown path is treated like any protected one: the start page.
    if (!target)
        target = match(QStringLiteral("/"));
    // Ends as soon as the rule has no objection or names the page already reached. A signed-out
    // user asking for "/parent" is sent to "/" on the first pass, and the second pass accepts it.
    // A parent without children asking for "/login" ends at "/onboarding-child" the same way.
    for (int hops = 0; hops < kMaxRedirects; ++hops) {
        const auto redirect = buildRedirect(_guard, target->location);
        if (!redirect || *redirect == target->location)
            break;
        target = match(*redirect);
        // The extra was meant for the page that was asked for, not for the one the redirect leads
        // to.
        extra.clear();
        mode = Mode::go; // a redirected navigation replaces the whole stack
    }
    target->extra = std::move(extra);
    // Assigned once the redirects are settled, so each navigation uses up one key however many
    // hops it took.
    target->key = _nextKey++;
    switch (mode) {
    case Mode::go:
        _stack.clear();
        // The entries these returns belonged to are gone, so their callbacks are dropped without
        // running.
        _returns.clear();
        _stack.push_back(std::move(*target));
        break;
    case Mode::push:
        if (onReturn)
            _returns.insert(target->key, std::move(*onReturn));
        _stack.push_back(std::move(*target));
        break;
    case Mode::replace:
        if (!_stack.empty()) {
            // The return moves to the new key: if page 2 was pushed with one and page 3 replaces
            // it, popping page 3 runs it. Left under key 2 it would never be found again.
            if (_returns.contains(_stack.back().key)) {
                Return handedOn = _returns.take(_stack.back().key);
                _returns.insert(target->key, std::move(handedOn));
            }
            _stack.pop_back();
        }
        _stack.push_back(std::move(*target));
        break;
    }
    Q_EMIT changed();
}

void AppRouter::_reevaluate() {
    if (_stack.empty())
        return;
    const auto redirect = buildRedirect(_guard, current().location);
    // While the user may stay on the current page, the stack is left alone and changed() is not
    // emitted. Otherwise the whole stack gives way to the redirect's target, for example "/" after
    // signing out on a protected page.
    if (redirect && *redirect != current().location)
        _navigate(*redirect, {}, Mode::go);
}
