#pragma once

#include <optional>

class ApiClient;
class AppRouter;
class Clipboard;
class AuthProvider;
class BrandingProvider;
class Dialogs;
class FilePicker;
class LocaleProvider;
class PageScaffold;
class QuorvaneApp;
class QWidget;
class Registry;
class RouterView;
class StudentsService;
namespace engine {
class MethodChannel;
}

// What page builders are given: the application's services by reference, so that a feature's route
// declarations include only the headers of what their pages use. Lives as long as the application's root.
class PageContext {
public:
    PageContext(QuorvaneApp& app, Registry& registry, AppRouter& router, RouterView& view, StudentsService& students);

    Registry& registry;
    AppRouter& router;
    // Opens pages by name over the current route (RouterView::openPage).
    RouterView& view;
    StudentsService& students;

    AuthProvider& auth() const;
    BrandingProvider& branding() const;
    LocaleProvider& locale() const;
    // The dialogs and the file picker of the moment (tests put doubles in before pages are built).
    Dialogs& dialogs() const;
    FilePicker& filePicker() const;
    // The PDF renderer; none until the host's plug-in is handed over.
    const std::optional<engine::MethodChannel>& pdfChannel() const;
    // The encrypted storage (the weekly exam keeps its marks there); none until the host's plug-in is handed over.
    const std::optional<engine::MethodChannel>& storageChannel() const;
    ApiClient& api() const;
    Clipboard& clipboard() const;
    // A role's home page: adds the notifications bell and the account menu to its title bar, returns it.
    QWidget* homePage(PageScaffold* page) const;

private:
    QuorvaneApp& _app;
};
