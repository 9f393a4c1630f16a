#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/i18n/locale_provider.h"
#include "core/main/ui/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_secure_storage.h"
#include "tests/support/http_fake.h"
#include "tests/support/page_test.h"

#include <QCoro/QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSession = QString::fromLatin1(SecureStorageService::kSessionKey);

// A document the platform serves to everyone, refusing it only when a token that is no longer valid is sent.
HttpFake::Handler publicDocument(QJsonObject data) {
    return [data](const HttpFake::Request& request) {
        if (!request.headers.value("authorization").isEmpty())
            return HttpFake::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("انتهت الجلسة")}});
        return HttpFake::data(data);
    };
}

QString storedSession(const QString& role) {
    return QStringLiteral(R"({"accessToken":"a","refreshToken":"r","role":"%1","userId":"u1","isSupervisor":false})")
        .arg(role);
}

// The window at the size the pictures of every page have.
void saveScreenshot(QWidget* root, const QString& name) {
    if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOTS"))
        return;
    root->resize(1280, 720);
    keepPicture(root, name);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpFake> _server;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<FakeSecureStorage> _fake;
    std::unique_ptr<Startup> _startup;

    void _start(Startup::Timing timing = {}) {
        _startup = std::make_unique<Startup>(*_engine, ApiConfig::fromSettings(_server->baseUrl()), timing);
        awaitTask(_startup->run());
        QVERIFY(_startup->rootView());
        QCOMPARE(_engine->rootView(), static_cast<QWidget*>(_startup->rootView()));
    }

private Q_SLOTS:
    void init() {
        // A platform where every signed-in user has accepted the terms and has a password.
        _server = std::make_unique<HttpFake>();
        _server->start();
        _server->onJson(
            "GET", QStringLiteral("/legal"), 200,
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("version"), QStringLiteral("1")},
                                                             {QStringLiteral("text"), QStringLiteral("الشروط")},
                                                             {QStringLiteral("accepted"), true}}}});
        _server->onJson("GET", QStringLiteral("/auth/password/status"), 200,
                        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("configured"), true},
                                                                         {QStringLiteral("supported"), true}}}});
        _server->onJson(
            "GET", QStringLiteral("/platform/settings"), 200,
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("announcement"), QString()}}}});
        _engine = makeTestEngine();
        _fake = std::make_unique<FakeSecureStorage>(*_engine);
    }
    void cleanup() {
        // A request still waiting on the network would outlive the client it calls.
        if (_startup)
            QTRY_VERIFY(applicationSettled(*_startup));
        _startup.reset();
        _fake.reset();
        _engine.reset();
        _server.reset();
    }

    void restoredSessionLandsOnTheRoleHome_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("home");
        QTest::newRow("parent") << "parent"
                                << "/parent";
        QTest::newRow("teacher") << "teacher"
                                 << "/teacher";
        QTest::newRow("supervisor") << "supervisor"
                                    << "/supervisor";
        QTest::newRow("student") << "student"
                                 << "/student";
    }
    void restoredSessionLandsOnTheRoleHome() {
        QFETCH(QString, role);
        QFETCH(QString, home);
        _fake->values.insert(kSession, storedSession(role));
        _start();
        QCOMPARE(_startup->auth().status(), AuthStatus::authenticated);
        QCOMPARE(_startup->router().location(), home);
        // Signed in: the home page sits inside the user's gates, and shows once both checks let the user in.
        QuorvaneApp* root = _startup->rootView();
        QVERIFY(root->consentGate());
        QCOMPARE(root->passwordGate()->content(), root->routerView());
        QTRY_VERIFY(root->consentGate()->isSatisfied() && root->passwordGate()->isSatisfied());
        QVERIFY(root->routerView()->isVisibleTo(root));
        QCOMPARE(_server->count("GET", QStringLiteral("/legal")), 1);
        QCOMPARE(_startup->registry().declared(),
                 (QStringList{QStringLiteral("AuthProvider"), QStringLiteral("LocaleProvider"),
                              QStringLiteral("BrandingProvider"), QStringLiteral("NotificationsProvider"),
                              QStringLiteral("SduiProvider"), QStringLiteral("ApiClient"),
                              QStringLiteral("SessionsHubProvider"), QStringLiteral("ClassroomProvider"),
                              QStringLiteral("MonitoringProvider")}));
        // The root view asked for the branding; the server-driven texts wait for a page that needs them.
        QVERIFY(_startup->registry().created().contains(QStringLiteral("BrandingProvider")));
        QVERIFY(!_startup->registry().created().contains(QStringLiteral("SduiProvider")));
    }

    void undecodableSessionStartsSignedOut() {
        _fake->values.insert(kSession, QStringLiteral("not json"));
        _start();
        QCOMPARE(_startup->auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(_startup->router().location(), QStringLiteral("/"));
        // Signed out: no gates, the start page sits right inside the notice.
        QVERIFY(!_startup->rootView()->consentGate());
        QCOMPARE(_startup->rootView()->routerView()->parentWidget(), _startup->rootView()->platformNotice());
        QVERIFY(_startup->rootView()->routerView()->isVisibleTo(_startup->rootView()));
    }

    // A keychain that answers after the limits: the window opens signed out and in Arabic; the late answers
    // still apply, and the user is moved to the role's home page.
    void lateStorageStillApplies() {
        _fake->values.insert(kSession, storedSession(QStringLiteral("teacher")));
        _fake->values.insert(QStringLiteral("preferred_locale"), QStringLiteral("en"));
        _fake->setDelay(150ms);
        _start({20ms, 40ms});
        QCOMPARE(_startup->auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(_startup->router().location(), QStringLiteral("/"));
        QCOMPARE(_startup->locale().languageCode(), QStringLiteral("ar"));
        QTRY_COMPARE(_startup->router().location(), QStringLiteral("/teacher"));
        // The late sign-in brings the gates with it.
        QVERIFY(_startup->rootView()->consentGate());
        QTRY_COMPARE(_startup->locale().languageCode(), QStringLiteral("en"));
        QCOMPARE(_startup->rootView()->layoutDirection(), Qt::LeftToRight);
    }

    // A stored session whose renewal is refused: the start-up reads that went out with its token fail, the
    // session ends, and those reads are made again at once without a token, so the start page shows the
    // platform's branding and announcement now rather than half a minute later.
    void sessionRefusedAtStartStillShowsThePlatformsLook() {
        _fake->values.insert(kSession, storedSession(QStringLiteral("parent")));
        const QString name = QStringLiteral("أكاديمية النور");
        const QString announcement = QStringLiteral("صيانة مجدولة مساء الخميس");
        _server->on("GET", QStringLiteral("/sdui/app_branding/version"),
                    publicDocument(QJsonObject{{QStringLiteral("version"), 5}}));
        _server->on(
            "GET", QStringLiteral("/sdui/app_branding"),
            publicDocument(QJsonObject{{QStringLiteral("version"), 5},
                                       {QStringLiteral("payload"), QJsonObject{{QStringLiteral("appName"), name}}}}));
        _server->on("GET", QStringLiteral("/platform/settings"),
                    publicDocument(QJsonObject{{QStringLiteral("announcement"), announcement}}));
        _server->onJson("GET", QStringLiteral("/legal"), 401, QJsonObject{});
        _server->onJson("GET", QStringLiteral("/auth/password/status"), 401, QJsonObject{});
        _server->onJson("POST", QStringLiteral("/auth/refresh"), 401, QJsonObject{});

        _start();
        QTRY_COMPARE_WITH_TIMEOUT(_startup->auth().status(), AuthStatus::unauthenticated, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(_startup->registry().get<BrandingProvider>().appName(), name, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(_startup->rootView()->platformNotice()->announcement(), announcement, 1000);
        QCOMPARE(_startup->router().location(), QStringLiteral("/"));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
        QCOMPARE(_server->count("POST", QStringLiteral("/auth/refresh")), 1);
    }

    // Start-up runs on after the entry point has returned: a failure then still ends the process with status 1
    // and its reason, and one before the first wait is the entry point's own status.
    void failedStartupEndsTheProcess_data() {
        QTest::addColumn<int>("failsAt"); // 0 never, 1 before its first wait, 2 after it
        QTest::addColumn<int>("returned");
        QTest::addColumn<int>("exitStatus"); // -1: not asked to exit
        QTest::newRow("runs to its end") << 0 << 0 << -1;
        QTest::newRow("fails at once") << 1 << 1 << -1;
        QTest::newRow("fails later") << 2 << 0 << 1;
    }
    void failedStartupEndsTheProcess() {
        QFETCH(int, failsAt);
        QFETCH(int, returned);
        QFETCH(int, exitStatus);
        QStringList reported;
        int exited = -1;
        LaunchFailure onFailure;
        onFailure.report = [&reported](const QString& reason) { reported << reason; };
        onFailure.exit = [&exited](int status) { exited = status; };
        auto finished = std::make_shared<bool>(false);
        auto work = [](int failsAt, std::shared_ptr<bool> finished) -> QCoro::Task<> {
            if (failsAt == 1)
                throw std::runtime_error("no keychain");
            co_await QCoro::sleepFor(1ms);
            *finished = true;
            if (failsAt == 2)
                throw std::runtime_error("no keychain");
        };
        QCOMPARE(launch(work(failsAt, finished), onFailure), returned);
        QTRY_VERIFY(*finished || failsAt == 1);
        QCOMPARE(exited, exitStatus);
        QCOMPARE(reported, failsAt == 0 ? QStringList{} : QStringList{QStringLiteral("no keychain")});
    }

    void languageSetsDirectionAndFont_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("family");
        QTest::newRow("fa") << "fa" << Qt::RightToLeft << "Cairo";
        QTest::newRow("so") << "so" << Qt::LeftToRight << "Inter";
        QTest::newRow("hi") << "hi" << Qt::LeftToRight << "Noto Sans Devanagari";
    }
    void languageSetsDirectionAndFont() {
        QFETCH(QString, code);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, family);
        _start();
        QCOMPARE(_startup->rootView()->layoutDirection(), Qt::RightToLeft);
        awaitTask(_startup->locale().setLocale(QLocale(code)));
        QCOMPARE(_startup->rootView()->layoutDirection(), direction);
        QCOMPARE(QApplication::font().family(), family);
        saveScreenshot(_startup->rootView(), QStringLiteral("start-") + code);
    }

    // The start page and a role home in Arabic and English, for looking at (QUORVANE_SCREENSHOTS=<dir>).
    void screenshots() {
        if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOTS"))
            QSKIP("QUORVANE_SCREENSHOTS is not set");
        _fake->values.insert(kSession, storedSession(QStringLiteral("teacher")));
        _start();
        QTRY_VERIFY(applicationSettled(*_startup));
        saveScreenshot(_startup->rootView(), QStringLiteral("teacher-home-ar"));
        awaitTask(_startup->locale().setLocale(QLocale(QStringLiteral("en"))));
        saveScreenshot(_startup->rootView(), QStringLiteral("teacher-home-en"));
        awaitTask(_startup->auth().handleSessionExpired());
        saveScreenshot(_startup->rootView(), QStringLiteral("start-en"));
        awaitTask(_startup->locale().setLocale(QLocale(QStringLiteral("ar"))));
        saveScreenshot(_startup->rootView(), QStringLiteral("start-ar"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
