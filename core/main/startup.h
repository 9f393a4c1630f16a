#pragma once

#include "core/network/api_client.h"
#include "core/registry/registry.h"
#include "core/services/secure_storage_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

namespace engine {
class Engine;
}
class QuorvaneApp;

// Everything the application creates, in start-up order, and the order it is torn down in.
class Startup {
public:
    Startup(engine::Engine& engine, ApiConfig config);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Runs the start-up steps and hands the root view to the engine.
    QCoro::Task<> run();

    SecureStorageService& storage() { return *_storage; }
    ApiClient& api() { return *_api; }
    Registry& registry() { return *_registry; }
    QuorvaneApp* rootView() const;

private:
    engine::Engine& _engine;
    ApiConfig _config;
    std::unique_ptr<SecureStorageService> _storage;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<Registry> _registry;
    QPointer<QuorvaneApp> _root;
};
