#include "core/app/ui/quorvane_app.h"

#include "core/app/ui/page_context.h"
#include "core/branding/branding_provider.h"
#include "core/branding/ui/branding_theme.h"
#include "core/components/ui/dialogs.h"
#include "core/components/ui/file_picker.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/i18n/app_translations.h"
#include "core/i18n/locale_provider.h"
#include "core/i18n/qt_translations.h"
#include "core/network/api_client.h"
#include "core/registry/registry.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "core/theme/ui/app_theme.h"
#include "core/theme/ui/text_theme.h"
#include "core/theme/ui/theme_transition.h"
#include "features/auth/state/auth_provider.h"
#include "features/students/services/http_students_service_impl.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {
// Body text size of the whole interface; Arabic script needs more room than the toolkit's default.
constexpr qreal kBodyPointSize = 11.5;
} // namespace

QuorvaneApp::QuorvaneApp(Registry& registry, AppRouter& router, std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , _registry(registry)
    , _router(router)
    , _locale(registry.get<LocaleProvider>())
    , _auth(registry.get<AuthProvider>())
    , _branding(registry.get<BrandingProvider>())
    , _api(registry.get<ApiClient>())
    , _dialogs(dialogs ? std::move(dialogs) : std::make_unique<WidgetDialogs>(this))
    , _filePicker(std::make_unique<WidgetFilePicker>())
    , _qtTexts(std::make_unique<QtTranslations>())
    , _appTexts(std::make_unique<AppTranslations>())
    , _students(std::make_unique<HttpStudentsServiceImpl>(_api)) {
    setObjectName(QStringLiteral("quorvaneApp"));
    setAttribute(Qt::WA_StyledBackground, true);

    // The theme and the language first, so the pages are built and measured with their final fonts and style.
    _applyLanguage();
    _routerView = new RouterView(_router, RouterView::Deferred{});
    _registerPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _notice = new PlatformNotice(_api, _routerView);
    layout->addWidget(_notice, 1);
    _syncGates();
    _routerView->rebuild();
    connect(&_auth, &AuthProvider::changed, this, &QuorvaneApp::_syncGates);

    // Branding changes the colours and the title, not the pages: they keep their state. A new look fades over
    // from the old one; a branding whose colours are the ones on screen (the usual first answer) changes only
    // the title, without rebuilding the style.
    connect(&_branding, &BrandingProvider::changed, this, [this] {
        if (brandingThemeColors(_branding) == _themeColors) {
            _applyBranding();
            return;
        }
        ThemeTransition::run(this, [this] {
            _applyLanguage();
            _applyBranding();
        });
    });
    // A picture of the old look over a page it did not show would be a ghost of the previous page.
    connect(&_router, &AppRouter::changed, this, [this] { ThemeTransition::cancel(this); });
    connect(&_locale, &LocaleProvider::changed, this, [this] {
        ThemeTransition::run(this, [this] {
            _applyLanguage();
            // The default name of the application is in the interface language.
            _applyBranding();
            _routerView->rebuild();
        });
    });
}

QuorvaneApp::~QuorvaneApp() = default;

void QuorvaneApp::setFilePicker(std::unique_ptr<FilePicker> picker) {
    _filePicker = std::move(picker);
}

void QuorvaneApp::_syncGates() {
    const std::optional<QString> user =
        _auth.status() == AuthStatus::authenticated ? std::optional(_auth.userId().value_or(QString())) : std::nullopt;
    const bool gated = _consentGate != nullptr;
    if (gated == user.has_value() && (!gated || user == _gateUser))
        return;

    if (gated) {
        // The router view outlives the gates; they go with their coroutines' guards, after the current event,
        // since a gate's own sign-out button may be what led here.
        _passwordGate->takeContent();
        _notice->takeContent();
        _consentGate->hide();
        _consentGate->setParent(this);
        _consentGate->deleteLater();
        _consentGate = nullptr;
        _passwordGate = nullptr;
    } else {
        _notice->takeContent();
    }

    _gateUser = user;
    if (user) {
        _passwordGate = new PasswordGate(_api, _auth, _routerView);
        _consentGate = new ConsentGate(_api, _auth, _passwordGate);
        _notice->setContent(_consentGate);
    } else {
        _notice->setContent(_routerView);
    }
}

void QuorvaneApp::_applyLanguage() {
    const QString code = _locale.languageCode();
    QFont base = QApplication::font();
    base.setPointSizeF(kBodyPointSize);
    const QFont font = buildTextTheme(code, base);
    _themeColors = brandingThemeColors(_branding);
    applyAppTheme(*qApp, buildAppTheme(_themeColors, font));
    _qtTexts->apply(code);
    _appTexts->apply(code, _locale.isRtl());
    // Application-wide too, so tooltips and dialogs opened without a parent follow the language.
    QApplication::setLayoutDirection(_locale.layoutDirection());
    setLayoutDirection(_locale.layoutDirection());
}

void QuorvaneApp::_applyBranding() {
    setWindowTitle(brandingAppName(_branding));
    // Once embedded, the host's window is the one whose title shows.
    if (window() != this)
        window()->setWindowTitle(brandingAppName(_branding));
}

void QuorvaneApp::showEvent(QShowEvent* event) {
    _applyBranding();
    QWidget::showEvent(event);
}
