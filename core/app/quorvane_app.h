#pragma once

#include <QWidget>
#include <memory>

class AppRouter;
class AuthProvider;
class BrandingProvider;
class Dialogs;
class LocaleProvider;
class QtTranslations;
class Registry;
class RouterView;
class QVBoxLayout;

// The root of the application: the page area of the router, laid out in the text direction of the current
// language, with the theme, the font of the language and Qt's own texts applied. Rebuilt whenever the
// language changes. The access gates wrap the page area here once they exist.
class QuorvaneApp : public QWidget {
    Q_OBJECT

public:
    // `dialogs`: the dialogs pages ask with; none for the real ones (tests pass a double).
    QuorvaneApp(Registry& registry, AppRouter& router, std::unique_ptr<Dialogs> dialogs = nullptr,
                QWidget* parent = nullptr);
    ~QuorvaneApp() override;

    RouterView* routerView() const { return _routerView; }
    Dialogs& dialogs() const { return *_dialogs; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _applyLanguage();
    void _applyBranding();
    void _registerPages();
    QWidget* _homePage(const QString& screen);

    Registry& _registry;
    AppRouter& _router;
    LocaleProvider& _locale;
    AuthProvider& _auth;
    BrandingProvider& _branding;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<QtTranslations> _qtTexts;
    RouterView* _routerView;
};
