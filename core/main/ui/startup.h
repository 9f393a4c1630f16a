#pragma once

#include "core/network/api_client.h"
#include "core/registry/registry.h"
#include "core/services/secure_storage_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

namespace engine {
class Engine;
}
class AppRouter;
class Dialogs;
class AuthProvider;
class HttpAuthServiceImpl;
class HttpStudentsServiceImpl;
class LocaleProvider;
class QuorvaneApp;
class ViolationOutbox;

// What a failed start-up does: the reason is reported (on stderr), and a failure that comes after the entry
// point has returned ends the event loop with status 1. Tests replace both.
struct LaunchFailure {
    std::function<void(const QString& reason)> report;
    std::function<void(int status)> exit;
    static LaunchFailure standard();
};

// Drives start-up to its end. 0 when it finished or is still under way; 1 when it has already failed (the
// entry point's status). A later failure is reported and exits with status 1, so a start-up that throws never
// leaves a hidden process behind.
int launch(QCoro::Task<> startup, LaunchFailure onFailure = LaunchFailure::standard());

// Everything the application creates, in start-up order, and the order it is torn down in.
class Startup {
public:
    struct Timing {
        std::chrono::milliseconds localeRestoreLimit{2000};
        std::chrono::milliseconds sessionRestoreLimit{8000};
        std::chrono::milliseconds notificationsPoll{60000};
    };

    Startup(engine::Engine& engine, ApiConfig config);
    Startup(engine::Engine& engine, ApiConfig config, Timing timing);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The dialogs the pages will ask with, instead of the real ones; before run().
    void setDialogs(std::unique_ptr<Dialogs> dialogs);

    // Runs the start-up steps and hands the root view to the engine.
    QCoro::Task<> run();

    SecureStorageService& storage() { return *_storage; }
    ApiClient& api() { return *_api; }
    AuthProvider& auth() { return *_auth; }
    LocaleProvider& locale() { return *_locale; }
    AppRouter& router() { return *_router; }
    Registry& registry() { return *_registry; }
    QuorvaneApp* rootView() const;

private:
    // The network stack's module, beside the application library.
    QString networkModulePath() const;

    engine::Engine& _engine;
    ApiConfig _config;
    Timing _timing;
    std::unique_ptr<SecureStorageService> _storage;
    std::unique_ptr<LocaleProvider> _locale;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<HttpAuthServiceImpl> _authService;
    std::unique_ptr<HttpStudentsServiceImpl> _studentsService;
    std::unique_ptr<AuthProvider> _auth;
    std::unique_ptr<ViolationOutbox> _violationOutbox;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<Registry> _registry;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<QObject> _laterFonts; // the bundled fonts the first page does without
    QPointer<QuorvaneApp> _root;
};
