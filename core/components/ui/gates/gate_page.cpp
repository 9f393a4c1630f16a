/*
 * Stacks a gate's own page and the application's page area in one layout, shows one of them at a
 * time, and runs the sign-out task. Changes of the busy flags, the language or the error end in
 * the derived gate's _render(). A gate must call setPage() before setTitle() or showContentOnly(),
 * which use `_page` unchecked.
 */
#include "core/components/ui/gates/gate_page.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/page_task.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_provider.h"

#include <QEvent>
#include <QVBoxLayout>

GatePage::GatePage(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , _api(api)
    , _auth(auth)
    , _content(content)
    , _busy([this](bool) { _render(); })
    , _signingOut([this](bool) { _render(); }) {}

void GatePage::setPage(const QString& pageName, QWidget* body) {
    _page = new PageScaffold(QString());
    _page->setObjectName(pageName);
    _page->setBody(new BrandWatermark(body, BrandWatermark::page()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_page, 1);
    if (_content)
        layout->addWidget(_content, 1);
}

void GatePage::setTitle(const QString& title) {
    _page->setTitle(title);
}

void GatePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Before setPage() there is nothing to translate or draw, so an early language change is
    // passed over.
    if (event->type() == QEvent::LanguageChange && _page) {
        _retranslate();
        _render();
    }
}

void GatePage::showContentOnly(bool open) {
    _page->setVisible(!open);
    if (_content)
        _content->setVisible(open);
}

QWidget* GatePage::takeContent() {
    QWidget* content = _content;
    if (content) {
        layout()->removeWidget(content);
        content->hide();
        // Without a parent the widget is no longer deleted with the gate; the caller has to take
        // it over.
        content->setParent(nullptr);
    }
    // Later redraws then leave the widget alone.
    _content = nullptr;
    return content;
}

void GatePage::_signOut() {
    if (_busy || _signingOut)
        return;
    // Signing out drops this gate; what follows runs only if it is still there.
    startTask(
        this, _signingOut, [this] { return _auth.logout(); }, [] {},
        [this](const QString& error) {
            _error = error;
            _render();
        });
}
