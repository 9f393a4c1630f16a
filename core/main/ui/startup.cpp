#include "core/main/ui/startup.h"

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/branding/ui/network_image_cache.h"
#include "core/components/ui/dialogs.h"
#include "core/components/ui/material_icons.h"
#include "core/i18n/locale_provider.h"
#include "core/network/stack/stack_loader.h"
#include "core/router/app_router.h"
#include "core/sdui/http_sdui_service_impl.h"
#include "core/sdui/sdui_provider.h"
#include "core/theme/ui/app_fonts.h"
#include "core/theme/ui/text_theme.h"
#include "core/utils/logging.h"
#include "core/utils/timed_wait.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/auth/services/http_auth_service_impl.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/live_classroom/services/http_agora_token_service_impl.h"
#include "features/live_classroom/services/http_sessions_directory_service_impl.h"
#include "features/live_classroom/services/rtc_factory.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/monitoring/state/monitoring_provider.h"
#include "features/monitoring/state/notifications_notice_sink.h"
#include "features/monitoring/state/violation_outbox.h"
#include "features/notifications/services/notifications_service.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/students/services/http_students_service_impl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {
// Should the first frame never be reported (a window that stays hidden), the network stack loads after this.
constexpr std::chrono::milliseconds kNetworkLoadLimit{2000};

const QString kAuthProviderName = QStringLiteral("AuthProvider");
const QString kLocaleProviderName = QStringLiteral("LocaleProvider");
const QString kApiClientName = QStringLiteral("ApiClient");
const QString kBrandingProviderName = QStringLiteral("BrandingProvider");
const QString kSduiProviderName = QStringLiteral("SduiProvider");
const QString kNotificationsProviderName = QStringLiteral("NotificationsProvider");
const QString kSessionsHubProviderName = QStringLiteral("SessionsHubProvider");
const QString kClassroomProviderName = QStringLiteral("ClassroomProvider");
const QString kMonitoringProviderName = QStringLiteral("MonitoringProvider");

// The bundled fonts the first page draws with: the language's family, the Arabic one (the brand's name and
// Arabic texts show in every language) and the icons.
QStringList firstPageFontFamilies(const QString& languageCode) {
    QStringList families{fontFamilyFor(languageCode), materialicons::family};
    if (const QString arabic = fontFamilyFor(QStringLiteral("ar")); !families.contains(arabic))
        families.append(arabic);
    return families;
}

// Registers the other bundled fonts (other scripts, for the language menu and names) once the first frame
// is out, or at once when the language changes before that.
class LaterFonts : public QObject {
public:
    LaterFonts(QStringList registered, LocaleProvider& locale)
        : _registered(std::move(registered)) {
        connect(&locale, &LocaleProvider::changed, this, &LaterFonts::load);
    }

    // Watches the root view's first paint; set before the host watches it, so the host hears of the frame
    // before the fonts load.
    void watch(QWidget* root) { root->installEventFilter(this); }

    void load() {
        if (_loaded)
            return;
        _loaded = true;
        loadApplicationFonts(_registered, FontFiles::allBut);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &LaterFonts::load);
        }
        return false;
    }

private:
    QStringList _registered;
    bool _loaded = false;
};
} // namespace

namespace {

struct LaunchState {
    bool returned = false; // launch() has handed its status to the entry point
    bool failed = false;
};

// Detached: holds the start-up task to its end.
QCoro::Task<> driveStartup(QCoro::Task<> startup, std::shared_ptr<LaunchState> state, LaunchFailure onFailure) {
    QString reason;
    try {
        co_await startup;
        co_return;
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown failure");
    }
    state->failed = true;
    if (onFailure.report)
        onFailure.report(reason);
    if (state->returned && onFailure.exit)
        onFailure.exit(1);
}

} // namespace

LaunchFailure LaunchFailure::standard() {
    LaunchFailure failure;
    failure.report = [](const QString& reason) {
        std::fprintf(stderr, "quorvane: start-up failed: %s\n", qUtf8Printable(reason));
        std::fflush(stderr);
    };
    failure.exit = [](int status) { QCoreApplication::exit(status); };
    return failure;
}

int launch(QCoro::Task<> startup, LaunchFailure onFailure) {
    auto state = std::make_shared<LaunchState>();
    (void)driveStartup(std::move(startup), state, std::move(onFailure));
    state->returned = true;
    return state->failed ? 1 : 0;
}

Startup::Startup(engine::Engine& engine, ApiConfig config)
    : Startup(engine, std::move(config), Timing{}) {}

Startup::Startup(engine::Engine& engine, ApiConfig config, Timing timing)
    : _engine(engine)
    , _config(std::move(config))
    , _timing(timing) {}

Startup::~Startup() {
    _laterFonts.reset();
    // The root view sits inside the host's window; it is ours to free. Then the rest, newest first.
    delete _root.data();
    _registry.reset();
    _router.reset();
    _violationOutbox.reset();
    if (_api)
        _api->onSessionExpired = nullptr;
    _auth.reset();
    _studentsService.reset();
    _authService.reset();
    _api.reset();
    if (_locale)
        _locale->dispose();
    _locale.reset();
    _storage.reset();
}

QuorvaneApp* Startup::rootView() const {
    return _root.data();
}

void Startup::setDialogs(std::unique_ptr<Dialogs> dialogs) {
    _dialogs = std::move(dialogs);
}

QCoro::Task<> Startup::run() {
    // 1. The UI toolkit is up (the host made the application object). The bundled fonts join it on the host's
    //    worker thread, or in two parts: the first page's once the language is known (3), the others after
    //    the first frame (9).
    // 2. Encrypted storage, over the host's secure-storage plug-in.
    _storage = std::make_unique<SecureStorageService>(_engine.methodChannel(engine::channels::secureStorage));
    // 3. The preferred language, waited for a short while; a late answer still applies.
    _locale = std::make_unique<LocaleProvider>(*_storage);
    co_await waitAtMost(_locale->restore(), _timing.localeRestoreLimit);
    //    The fonts: the host registers them all on a worker thread while we start, and we wait for what is
    //    left of that. Without a host that does, the first page's join now and the others once it is drawn,
    //    or when the language changes first.
    LaterFonts* later = nullptr;
    if (_engine.fontsPrepared()) {
        _engine.waitForFonts();
    } else {
        const QStringList firstFonts = firstPageFontFamilies(_locale->languageCode());
        loadApplicationFonts(firstFonts, FontFiles::of);
        auto laterFonts = std::make_unique<LaterFonts>(firstFonts, *_locale);
        later = laterFonts.get();
        _laterFonts = std::move(laterFonts);
    }
    // 4. The REST client. Its network stack (Qt Network and TLS) loads once the first frame is on screen; a
    //    request made before waits for it.
    net::StackLoader& network = net::StackLoader::global();
    network.setModulePath(networkModulePath());
    network.deferLoad(kNetworkLoadLimit);
    _api = std::make_unique<ApiClient>(_config, *_storage);
    // 5. Account services and the authentication state.
    _authService = std::make_unique<HttpAuthServiceImpl>(*_api);
    _studentsService = std::make_unique<HttpStudentsServiceImpl>(*_api);
    _auth = std::make_unique<AuthProvider>(*_authService, *_storage, *_studentsService);
    // 6. From here on a session that ends for good during token renewal signs the user out.
    AuthProvider* auth = _auth.get();
    _api->onSessionExpired = [auth] { auth->handleSessionExpired(); };
    //    Lesson violations the server has not taken yet go out with their own user's session, from the
    //    restored session on.
    _violationOutbox = std::make_unique<ViolationOutbox>(*_api, *_storage);
    _violationOutbox->followAuth(*_auth);
    // 7. The stored session, waited for a while; failing or late means signed out for now, and a late
    //    answer still signs the user in (the router then moves to the role's home page).
    const TimedOutcome restored = co_await waitAtMost(_auth->restoreSession(), _timing.sessionRestoreLimit);
    if (restored != TimedOutcome::finished) {
        qCInfo(lcAuth) << (restored == TimedOutcome::failed ? "the stored session could not be restored"
                                                            : "restoring the stored session is taking long")
                       << "; starting signed out";
        _auth->setStatus(AuthStatus::unauthenticated);
    }
    // 8. The router over the authentication state.
    _router = buildAppRouter(*_auth);
    // 9. The shared objects in their fixed order, then the root view.
    _registry = std::make_unique<Registry>();
    _registry->provide<AuthProvider>(*_auth, kAuthProviderName);
    _registry->provide<LocaleProvider>(*_locale, kLocaleProviderName);
    // Created on first use; the root view asks first, so branding refresh starts with the first frame.
    ApiClient* api = _api.get();
    _registry->provideLazy<BrandingProvider>(
        [api](Registry&) {
            auto branding = std::make_unique<BrandingProvider>(*api);
            branding->start();
            return branding;
        },
        kBrandingProviderName);
    // Follows the signed-in user from its creation on: sign-out empties the notices and stops polling.
    _registry->provideLazy<NotificationsProvider>(
        [api, poll = _timing.notificationsPoll](Registry& registry) {
            auto notifications = std::make_unique<NotificationsProvider>(
                std::make_unique<HttpNotificationsServiceImpl>(*api), NotificationsProvider::Timing{poll});
            notifications->followAuth(registry.get<AuthProvider>());
            return notifications;
        },
        kNotificationsProviderName);
    _registry->provideLazy<SduiProvider>(
        [api](Registry&) { return std::make_unique<SduiProvider>(std::make_unique<HttpSduiServiceImpl>(*api)); },
        kSduiProviderName);
    _registry->provide<ApiClient>(*_api, kApiClientName);
    // The per-user holders forget the user at every end of a session (account menu, gate, expiry) and when
    // another user signs in.
    _registry->provideLazy<SessionsHubProvider>(
        [api](Registry& registry) {
            auto hub = std::make_unique<SessionsHubProvider>(*api);
            hub->followAuth(registry.get<AuthProvider>());
            return hub;
        },
        kSessionsHubProviderName);
    // The live class, with the media room client and the classroom channel; made when a class page asks.
    SecureStorageService* storage = _storage.get();
    engine::Engine* engine = &_engine;
    _registry->provideLazy<ClassroomProvider>(
        [api, storage, engine, outbox = _violationOutbox.get()](Registry& registry) {
            auto classroom =
                ClassroomProvider::create(std::make_unique<HttpAgoraTokenServiceImpl>(*api), createRtcService(*engine),
                                          *api, std::make_unique<SocketService>(*storage, *api),
                                          std::make_unique<HttpSessionsDirectoryServiceImpl>(*api));
            ClassroomProvider* held = classroom.get();
            registry.get<AuthProvider>().onUserChanged(held, [held] { held->resetForUser(); });
            classroom->setViolationOutbox(outbox);
            return classroom;
        },
        kClassroomProviderName);
    // Proctoring notices go into the user's notification list, so the bell shows them at once.
    _registry->provideLazy<MonitoringProvider>(
        [](Registry& registry) {
            auto* sink = new NotificationsNoticeSink(registry.get<NotificationsProvider>());
            auto monitoring = std::make_unique<MonitoringProvider>(*sink);
            sink->setParent(monitoring.get());
            return monitoring;
        },
        kMonitoringProviderName);
    // Pictures named by the branding trust the same certificates as the API.
    NetworkImageCache::shared().setTls(_config.tls);

    _root = new QuorvaneApp(*_registry, *_router, std::move(_dialogs), _engine.rootViewParent());
    _root->setPdfChannel(_engine.methodChannel(engine::channels::pdf));
    _root->setSecureStorageChannel(_engine.methodChannel(engine::channels::secureStorage));
    if (later)
        later->watch(_root);
    _engine.presentRootView(_root);
    _engine.whenFramePresented([loader = &network] { loader->load(); });
}

QString Startup::networkModulePath() const {
    return _engine.dataDirectory() + QLatin1Char('/') + QLatin1String(net::kStackModuleFile);
}
