#include "core/components/ui/account_menu_button.h"

#include "core/components/ui/dialogs.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/toast.h"
#include "core/i18n/locale_provider.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_provider.h"

#include <QMenu>
#include <QPointer>

namespace {

const QString kStartPath = QStringLiteral("/");

} // namespace

AccountMenuButton::AccountMenuButton(AuthProvider& auth, LocaleProvider& locale, AppRouter& router, Dialogs& dialogs,
                                     std::function<void()> openEnterprise, std::vector<std::function<void()>> resets,
                                     QWidget* parent, Timing timing)
    : QToolButton(parent)
    , _auth(auth)
    , _locale(locale)
    , _router(router)
    , _dialogs(dialogs)
    , _openEnterprise(std::move(openEnterprise))
    , _resets(std::move(resets))
    , _timing(timing)
    , _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("accountMenuButton"));
    setToolTip(tr("الحساب"));
    setAccessibleName(toolTip());
    // The icon is the Material glyph of this name, drawn in the button's text colour.
    setFont(materialicons::font(26));
    setText(QStringLiteral("account_circle"));
    // The text is one glyph; its size hint would measure the name.
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    _menu->setObjectName(QStringLiteral("accountMenu"));
    connect(this, &QToolButton::clicked, this, &AccountMenuButton::_showMenu);
}

void AccountMenuButton::_showMenu() {
    _rebuildMenu();
    // A menu is a window of its own: it takes its direction from the page explicitly.
    _menu->setLayoutDirection(layoutDirection());
    const QSize size = _menu->sizeHint();
    // Open below the button, flush with the edge of the button that is nearer the window's border.
    const bool nearRightBorder = mapTo(window(), rect().center()).x() > window()->width() / 2;
    const QPoint anchor = nearRightBorder ? rect().bottomRight() + QPoint(1, 1) - QPoint(size.width(), 0)
                                          : rect().bottomLeft() + QPoint(0, 1);
    _menu->popup(mapToGlobal(anchor));
}

void AccountMenuButton::_rebuildMenu() {
    _menu->clear();
    const QColor iconColour = themecolors::muted;

    auto* enterprise = _menu->addAction(tr("التواصل والجدولة والتقييمات"));
    enterprise->setObjectName(QStringLiteral("accountMenuEnterprise"));
    connect(enterprise, &QAction::triggered, this, [this] {
        if (_openEnterprise)
            _openEnterprise();
    });

    const auto name = _auth.displayName();
    if (name && !name->isEmpty()) {
        auto* entry = _menu->addAction(menuText(*name));
        entry->setObjectName(QStringLiteral("accountMenuName"));
        QFont bold = entry->font();
        bold.setBold(true);
        entry->setFont(bold);
        entry->setEnabled(false);
    }

    auto* language = _menu->addAction(materialicons::icon(QStringLiteral("language"), iconColour, 22), tr("اللغة"));
    language->setObjectName(QStringLiteral("accountMenuLanguage"));
    connect(language, &QAction::triggered, this, [this] { _act(&AccountMenuButton::_chooseLanguage); });

    auto* logout = _menu->addAction(materialicons::icon(QStringLiteral("logout"), iconColour, 22), tr("تسجيل الخروج"));
    logout->setObjectName(QStringLiteral("accountMenuLogout"));
    connect(logout, &QAction::triggered, this, [this] { _act(&AccountMenuButton::_logout); });
}

// One action at a time: a second choice while a dialog is open or a change is being applied is refused. Both
// carry on after this button is gone (a language change rebuilds the page, signing out closes it), so they keep
// their own checks; what reaches the button afterwards is only the end of its busy state.
void AccountMenuButton::_act(QCoro::Task<> (AccountMenuButton::*action)()) {
    startTask(
        this, _acting, [this, action] { return (this->*action)(); }, [] {},
        [this](const QString& error) { showToast(this, error); });
}

QCoro::Task<> AccountMenuButton::_chooseLanguage() {
    QPointer<AccountMenuButton> self(this);
    // Long-lived objects, kept in locals: the page may be rebuilt in the new language meanwhile.
    LocaleProvider& locale = _locale;
    AppRouter& router = _router;
    const auto duration = _timing.saveFailedMessage;
    QPointer<QWidget> window = this->window();

    QStringList names;
    int current = -1;
    const auto& languages = SupportedLocale::all();
    for (int i = 0; i < languages.size(); ++i) {
        names << languages[i].nativeName;
        if (languages[i].languageCode == locale.languageCode())
            current = i;
    }
    const QString title = tr("اللغة");
    const auto chosen = co_await _dialogs.choose(this, title, names, current);
    if (!self || !chosen || *chosen < 0 || *chosen >= languages.size())
        co_return;

    // Changing the language rebuilds the pages, this button with them; the page counts as still shown
    // while it is the router's current entry.
    const int page = router.stack().empty() ? -1 : router.current().key;
    const QLocale choice = languages[*chosen].locale();
    co_await locale.setLocale(choice);
    if (!locale.saveFailed())
        co_return;
    QWidget* anchor = self ? static_cast<QWidget*>(self.data()) : window.data();
    if (!anchor || router.stack().empty() || router.current().key != page)
        co_return;
    // In the language just chosen.
    const QString message = tr("تعذر حفظ اللغة على هذا الجهاز. سيبقى الاختيار لهذه الجلسة.");
    showToast(anchor, message, duration);
}

QCoro::Task<> AccountMenuButton::_logout() {
    QPointer<AccountMenuButton> self(this);
    const QString logout = tr("تسجيل الخروج");
    const QString question = tr("هل تريد تسجيل الخروج من حسابك؟");
    const QString cancel = tr("إلغاء");
    const bool confirmed = co_await _dialogs.confirm(this, logout, question, cancel, logout);
    if (!self || !confirmed)
        co_return;

    // Signing out sends the user to the start page, which closes this page: what follows must not need it.
    AuthProvider& auth = _auth;
    AppRouter& router = _router;
    const auto resets = _resets;
    try {
        co_await auth.logout();
    } catch (...) {
        // The local session could not be cleared: the user stays signed in and is told why.
        const auto error = std::current_exception();
        if (self)
            showToast(self, errorText(error));
        co_return;
    }
    for (const auto& reset : resets) {
        if (reset)
            reset();
    }
    router.go(kStartPath);
}
