#include "core/app/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/i18n/locale_provider.h"
#include "core/main/startup.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/state/auth_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_secure_storage.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSession = QString::fromLatin1(SecureStorageService::kSessionKey);

QString storedSession(const QString& role) {
    return QStringLiteral(R"({"accessToken":"a","refreshToken":"r","role":"%1","userId":"u1","isSupervisor":false})")
        .arg(role);
}

void saveScreenshot(QWidget* root, const QString& name) {
    const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    root->resize(1280, 720);
    root->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<FakeSecureStorage> _fake;
    std::unique_ptr<Startup> _startup;

    void _start(Startup::Timing timing = {}) {
        _startup = std::make_unique<Startup>(
            *_engine, ApiConfig::fromSettings(QStringLiteral("http://127.0.0.1:9/api/v1")), timing);
        awaitTask(_startup->run());
        QVERIFY(_startup->rootView());
        QCOMPARE(_engine->rootView(), static_cast<QWidget*>(_startup->rootView()));
    }

private Q_SLOTS:
    void init() {
        _engine = makeTestEngine();
        _fake = std::make_unique<FakeSecureStorage>(*_engine);
    }
    void cleanup() {
        // A branding refresh still waiting on the network would outlive the client it calls.
        if (_startup && _startup->rootView())
            QTRY_COMPARE(_startup->registry().get<BrandingProvider>().refreshesInFlight(), 0);
        _startup.reset();
        _fake.reset();
        _engine.reset();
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
        QCOMPARE(_startup->registry().declared(),
                 (QStringList{QStringLiteral("AuthProvider"), QStringLiteral("LocaleProvider"),
                              QStringLiteral("BrandingProvider"), QStringLiteral("SduiProvider"),
                              QStringLiteral("ApiClient")}));
        // The root view asked for the branding; the server-driven texts wait for a page that needs them.
        QVERIFY(_startup->registry().created().contains(QStringLiteral("BrandingProvider")));
        QVERIFY(!_startup->registry().created().contains(QStringLiteral("SduiProvider")));
    }

    void undecodableSessionStartsSignedOut() {
        _fake->values.insert(kSession, QStringLiteral("not json"));
        _start();
        QCOMPARE(_startup->auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(_startup->router().location(), QStringLiteral("/"));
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
        QTRY_COMPARE(_startup->locale().languageCode(), QStringLiteral("en"));
        QCOMPARE(_startup->rootView()->layoutDirection(), Qt::LeftToRight);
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

    // The start page and a role home in Arabic and English, for looking at (QUORVANE_SCREENSHOT_DIR=dir).
    void screenshots() {
        if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOT_DIR"))
            QSKIP("QUORVANE_SCREENSHOT_DIR not set");
        _fake->values.insert(kSession, storedSession(QStringLiteral("teacher")));
        _start();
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
