// BrandingProvider and SduiProvider over the real ApiClient against the platform stand-in: the paths and
// fields they read are the ones the platform serves, signed out as at start-up.
#include "core/branding/branding_provider.h"
#include "core/network/api_client.h"
#include "core/sdui/http_sdui_service_impl.h"
#include "core/sdui/sdui_provider.h"
#include "engine/channel_names.h"
#include "tests/support/await_task.h"
#include "tests/support/standin.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// init builds a new StandinFixture for each test function and cleanup destroys it, so a fault
// scripted or a request counted in one test belongs to that test's own fixture.
class BrandingE2eTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    // Both raw pointers borrow members of *_fixture: they dangle once cleanup has reset it, until
    // the next init points them at the new one.
    Standin* _standin = nullptr;
    StandinClient* _client = nullptr;

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _standin = &_fixture->standin;
        _client = &_fixture->client;
    }

    void cleanup() { _fixture.reset(); }

    void brandingLoadsOnceFromThePlatform() {
        BrandingProvider branding(_client->api);
        QSignalSpy changed(&branding, &BrandingProvider::changed);
        awaitTask(branding.refresh());
        // The name and colours below equal the provider's built-in defaults, so they alone could
        // not show that a load took place; the signal and the move from version -1 to 1 do.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(branding.version(), 1);
        QCOMPARE(branding.appName(), QStringLiteral("منصة كورفان التعليمية"));
        QCOMPARE(branding.primaryColor(), 0xFF0F7C82u);
        QCOMPARE(branding.secondaryColor(), 0xFFC9A44Cu);
        QCOMPARE(branding.navyColor(), 0xFF0B2545u);
        QCOMPARE(branding.backgroundColor(), 0xFFF5F7FAu);

        // Version 1 is already held, so this refresh stops after the version check: two version
        // requests in total, but one for the document.
        awaitTask(branding.refresh());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(awaitTask(_standin->requests(QStringLiteral("/sdui/app_branding/version"))).size(), 2);
        QCOMPARE(awaitTask(_standin->requests(QStringLiteral("/sdui/app_branding"))).size(), 1);
    }

    void aRefusedVersionCheckChangesNothing() {
        QJsonObject fault;
        fault.insert(QStringLiteral("method"), QStringLiteral("GET"));
        fault.insert(QStringLiteral("path"), QStringLiteral("/sdui/app_branding/version"));
        fault.insert(QStringLiteral("status"), 503);
        // The fault has to be in place before the first refresh. Nothing withdraws it afterwards,
        // so the second refresh succeeds only because the fault answers a single request.
        awaitTask(_standin->script(fault));
        BrandingProvider branding(_client->api);
        QSignalSpy changed(&branding, &BrandingProvider::changed);
        awaitTask(branding.refresh());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(branding.version(), -1);
        awaitTask(branding.refresh());
        QCOMPARE(branding.version(), 1);
    }

    void homeConfigurationLoads() {
        SduiProvider sdui(std::make_unique<HttpSduiServiceImpl>(_client->api));
        awaitTask(sdui.load());
        const auto home = sdui.config(SduiProvider::kHomeKey);
        // QVERIFY leaves the test on failure, which keeps the dereference of an empty optional
        // below from being reached.
        QVERIFY(home.has_value());
        QCOMPARE(home->value(QStringLiteral("roleSelectionSubtitle")).toString(),
                 QStringLiteral("منصتك التعليمية المتكاملة"));
        QCOMPARE(sdui.text(), QStringLiteral("منصتك التعليمية المتكاملة"));
    }
};

QTEST_GUILESS_MAIN(BrandingE2eTest)
#include "tst_branding_e2e.moc"
