#include "core/main/startup.h"

#include "core/app/quorvane_app.h"
#include "engine/channel_names.h"
#include "engine/engine.h"

Startup::Startup(engine::Engine& engine, ApiConfig config)
    : _engine(engine)
    , _config(std::move(config)) {}

Startup::~Startup() {
    // The root view sits inside the host's window; it is ours to free.
    delete _root.data();
    _registry.reset();
    _api.reset();
    _storage.reset();
}

QCoro::Task<> Startup::run() {
    // 1. The UI toolkit is already up: the host created the application object.
    // 2. Encrypted storage, over the host's secure-storage plug-in.
    _storage = std::make_unique<SecureStorageService>(_engine.methodChannel(engine::channels::secureStorage));
    // 3. The preferred language is restored here (at most 2 s) once the language state exists.
    // 4. The REST client.
    _api = std::make_unique<ApiClient>(_config, *_storage);
    // 5.–7. The account services, the authentication state with its session restore (at most 8 s) and the
    //       session-expired hook come with the accounts feature.
    // 8. The router is built over the authentication state.
    // 9. The registry of shared objects, in its fixed order, then the root view.
    _registry = std::make_unique<Registry>();
    _registry->provide<ApiClient>(*_api, QStringLiteral("ApiClient"));

    _root = new QuorvaneApp;
    _engine.presentRootView(_root);
    co_return;
}

QuorvaneApp* Startup::rootView() const {
    return _root.data();
}
