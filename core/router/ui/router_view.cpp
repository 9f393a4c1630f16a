/*
 * Keeps a stack of page widgets in step with the router's entries and lays named or pushed pages
 * over them. A router change runs _sync, which drops the overlays, has _build make pages for new
 * navigation keys and deletes pages whose key is gone. Builders are looked up by route pattern or
 * by page name; one that returns null is replaced by a placeholder, one that throws a
 * std::exception by an error page. Builders must be registered before the sync that needs them,
 * since registering one rebuilds nothing.
 */
#include "core/router/ui/router_view.h"

#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/plain_text.h"
#include "core/router/route_args.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString translated(const char* title) {
    return QCoreApplication::translate("Routes", title);
}

// A font `factor` times as large, whether it was given in points or in pixels.
QFont scaled(QFont font, qreal factor) {
    // A font carries either a point size or a pixel size, and the getter of the unset one returns
    // -1, so only the size in use is scaled: 10 pt with factor 1.6 becomes 16 pt.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

QWidget* messagePage(const QString& title, const QString& headline, const QString& detail, const QString& name) {
    auto* scaffold = new PageScaffold(title);
    scaffold->setObjectName(name);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // The stretches of 1 above and 2 below share out the spare height, so the text sits above the
    // middle: of 300 spare pixels, 100 go above it and 200 below.
    layout->addStretch(1);
    auto* head = plainLabel(headline);
    head->setObjectName(QStringLiteral("pageHeadline"));
    QFont headFont = scaled(head->font(), 1.6);
    headFont.setBold(true);
    head->setFont(headFont);
    head->setAlignment(Qt::AlignCenter);
    head->setWordWrap(true);
    auto* text = plainLabel(detail);
    text->setObjectName(QStringLiteral("pageDetail"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(scaled(text->font(), 1.15));
    layout->addWidget(head);
    layout->addWidget(text);
    layout->addStretch(2);
    scaffold->setBody(body);
    return scaffold;
}

// What the error page says about a failure; the technical description goes to the log only.
QString failureText(const std::exception& e) {
    if (dynamic_cast<const RouteArgumentError*>(&e))
        return QCoreApplication::translate("RouterView", "وصلت هذه الصفحة ببيانات غير صالحة، فلا يمكن عرضها.");
    return QCoreApplication::translate("RouterView", "حدث خطأ أثناء إعداد الصفحة.");
}

} // namespace

QWidget* makePlaceholderPage(const QString& title, const QString& name) {
    return messagePage(title, title, QCoreApplication::translate("RouterView", "هذه الصفحة قيد الإعداد."),
                       QStringLiteral("placeholder_") + name);
}

QWidget* makeErrorPage(const QString& title, const QString& reason) {
    return messagePage(title, QCoreApplication::translate("RouterView", "تعذر فتح الصفحة"), reason,
                       QStringLiteral("routeErrorPage"));
}

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : RouterView(router, Deferred{}, parent) {
    _sync();
}

RouterView::RouterView(AppRouter& router, Deferred, QWidget* parent)
    : QStackedWidget(parent)
    , _router(router) {
    setObjectName(QStringLiteral("routerView"));
    connect(&_router, &AppRouter::changed, this, &RouterView::_sync);
}

void RouterView::setBuilder(const QString& routePath, PageInfo info, PageBuilder builder) {
    // A route registered without a name is known by its pattern, which then also ends the
    // placeholder's object name.
    if (info.name.isEmpty())
        info.name = routePath;
    _routes.insert(routePath, Route{std::move(info), std::move(builder)});
}

void RouterView::setPageBuilder(PageInfo info, NamedPageBuilder builder) {
    // The name is copied first because info is moved from in the same call that needs it as the
    // key.
    const QString name = info.name;
    _namedPages.insert(name, NamedPage{std::move(info), std::move(builder)});
}

QString RouterView::routeTitle(const QString& routePath) const {
    const auto it = _routes.constFind(routePath);
    // The title is a C string, so this tests its first character to find the empty default; it
    // must not be a null pointer.
    if (it == _routes.cend() || !*it->info.title)
        return routePath;
    return translated(it->info.title);
}

QWidget* RouterView::_build(const RouteMatch& match, bool pushed) {
    const auto it = _routes.constFind(match.routePath);
    const QString name = it == _routes.cend() ? match.routePath : it->info.name;
    QWidget* stand = nullptr;
    try {
        if (it != _routes.cend() && it->build) {
            if (QWidget* page = it->build(match, this))
                return page;
        }
        stand = makePlaceholderPage(routeTitle(match.routePath), name);
    } catch (const std::exception& e) {
        qCWarning(lcRouter) << "cannot build" << match.routePath << ':' << e.what();
        stand = makeErrorPage(routeTitle(match.routePath), failureText(e));
    }
    // A page standing in for a pushed one still leads back.
    if (pushed)
        qobject_cast<PageScaffold*>(stand)->setBackAction([this] { _router.pop(); });
    return stand;
}

QWidget* RouterView::openPage(const QString& name, const QVariantMap& args) {
    QWidget* page = nullptr;
    const auto it = _namedPages.constFind(name);
    if (it == _namedPages.cend()) {
        qCWarning(lcRouter) << "no page named" << name;
        page = makeErrorPage(QCoreApplication::translate("RouterView", "تعذر فتح الصفحة"),
                             QCoreApplication::translate("RouterView", "هذه الصفحة غير موجودة في هذا الإصدار."));
    } else {
        const QString title = *it->info.title ? translated(it->info.title) : name;
        try {
            page = it->build ? it->build(args, this) : nullptr;
            if (!page)
                page = makePlaceholderPage(title, name);
        } catch (const std::exception& e) {
            qCWarning(lcRouter) << "cannot build page" << name << ':' << e.what();
            page = makeErrorPage(title, failureText(e));
        }
    }
    if (auto* scaffold = qobject_cast<PageScaffold*>(page); scaffold && !scaffold->hasBackAction()) {
        QPointer<QWidget> guard(page);
        scaffold->setBackAction([this, guard] {
            if (guard)
                closePage(guard);
        });
    }
    pushPage(page);
    return page;
}

void RouterView::pushPage(QWidget* page) {
    _overlays << page;
    addWidget(page);
    setCurrentWidget(page);
}

// removeWidget only takes the page out of the stack, so it has to be deleted here as well.
// deleteLater waits for the event loop, because this can run from the page's own back action. The
// newest remaining overlay is shown next, or else the current route's page.
void RouterView::closePage(QWidget* page) {
    _overlays.removeAll(page);
    removeWidget(page);
    page->deleteLater();
    if (!_overlays.isEmpty() && _overlays.last())
        setCurrentWidget(_overlays.last());
    else if (auto top = _pages.value(_router.current().key))
        setCurrentWidget(top);
}

void RouterView::_sync() {
    for (const auto& overlay : std::exchange(_overlays, {})) {
        if (overlay) {
            removeWidget(overlay);
            overlay->deleteLater();
        }
    }
    QMap<int, QPointer<QWidget>> kept;
    for (const RouteMatch& entry : _router.stack()) {
        QPointer<QWidget> page = _pages.value(entry.key);
        if (!page) {
            page = _build(entry, &entry != &_router.stack().front());
            addWidget(page);
        }
        kept.insert(entry.key, page);
    }
    // With pages 1, 2, 3 and a stack of 1, 2, 4, page 4 has been built by now and page 3 goes
    // here, while 1 and 2 keep their state.
    for (auto it = _pages.cbegin(); it != _pages.cend(); ++it) {
        if (!kept.contains(it.key()) && it.value()) {
            removeWidget(it.value());
            it.value()->deleteLater();
        }
    }
    _pages = kept;
    if (auto top = _pages.value(_router.current().key))
        setCurrentWidget(top);
}

// With _pages empty, _sync finds nothing to reuse and builds each entry of the stack anew. It also
// closes the overlays, which are not reopened.
void RouterView::rebuild() {
    for (auto it = _pages.cbegin(); it != _pages.cend(); ++it) {
        if (it.value()) {
            removeWidget(it.value());
            it.value()->deleteLater();
        }
    }
    _pages.clear();
    _sync();
}
