#pragma once

#include "core/theme/ui/app_theme.h"
#include "engine/method_channel.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class ApiClient;
class StudentsService;
class AppTranslations;
class AppRouter;
class AuthProvider;
class ConsentGate;
class PageContext;
class PageScaffold;
class PasswordGate;
class PlatformNotice;
class BrandingProvider;
class Dialogs;
class FilePicker;
class LocaleProvider;
class QtTranslations;
class Registry;
class RouterView;
class QVBoxLayout;

// The root of the application: the page area of the router, laid out in the text direction of the current
// language, with the theme, the font of the language and Qt's own texts applied. Rebuilt whenever the
// language changes. The page area is wrapped, from the outside in, in the platform notice (for the whole run)
// and, while someone is signed in, the consent gate around the password gate; both gates are made anew for
// each signed-in user, while the router view itself is only moved between them.
class QuorvaneApp : public QWidget {
    Q_OBJECT

public:
    // `dialogs`: the dialogs pages ask with; none for the real ones (tests pass a double).
    QuorvaneApp(Registry& registry, AppRouter& router, std::unique_ptr<Dialogs> dialogs = nullptr,
                QWidget* parent = nullptr);
    ~QuorvaneApp() override;

    RouterView* routerView() const { return _routerView; }
    PlatformNotice* platformNotice() const { return _notice; }
    // The gates of the signed-in user; none while nobody is signed in.
    ConsentGate* consentGate() const { return _consentGate; }
    PasswordGate* passwordGate() const { return _passwordGate; }
    Dialogs& dialogs() const { return *_dialogs; }
    FilePicker& filePicker() const { return *_filePicker; }
    // The file picker pages open (tests pass a double), before any page is built: pages hold it. The desktop's
    // own until then.
    void setFilePicker(std::unique_ptr<FilePicker> picker);
    // The PDF renderer pages show documents with; none until the host's plug-in is handed over.
    void setPdfChannel(std::optional<engine::MethodChannel> pdf) { _pdfChannel = std::move(pdf); }
    // The encrypted storage the weekly exam keeps its marks in (a storage service of its own over it); none until
    // the host's plug-in is handed over, and the exam does not open without it.
    void setSecureStorageChannel(std::optional<engine::MethodChannel> storage) { _storageChannel = std::move(storage); }
    const std::optional<engine::MethodChannel>& storageChannel() const { return _storageChannel; }
    ApiClient& api() const { return _api; }
    const std::optional<engine::MethodChannel>& pdfChannel() const { return _pdfChannel; }
    // A role's home page: the notifications bell and the account menu join the end of its title bar.
    QWidget* homePage(PageScaffold* page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _applyLanguage();
    void _applyBranding();
    // Wraps the page area in the gates of the signed-in user, or unwraps it after sign-out.
    void _syncGates();
    // Installs every feature's pages in the router view.
    void _registerPages();

    Registry& _registry;
    AppRouter& _router;
    LocaleProvider& _locale;
    AuthProvider& _auth;
    BrandingProvider& _branding;
    ApiClient& _api;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<FilePicker> _filePicker;
    std::optional<engine::MethodChannel> _pdfChannel;
    std::optional<engine::MethodChannel> _storageChannel;
    std::unique_ptr<QtTranslations> _qtTexts;
    std::unique_ptr<AppTranslations> _appTexts;
    // The pages' way to the students endpoints (stateless, over the ApiClient).
    std::unique_ptr<StudentsService> _students;
    // What the page builders are given.
    std::unique_ptr<PageContext> _pageContext;
    RouterView* _routerView;
    PlatformNotice* _notice;
    ConsentGate* _consentGate = nullptr;
    PasswordGate* _passwordGate = nullptr;
    // The user the gates belong to.
    std::optional<QString> _gateUser;
    // The branding colours of the style applied now.
    ThemeColors _themeColors;
};
