#include "core/network/api_config.h"

#include <QTest>

class TestApiConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseUrls_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("base"); // empty: refused
        QTest::addColumn<QString>("origin");
        QTest::newRow("https") << "https://api.example.org/api/v1"
                               << "https://api.example.org/api/v1"
                               << "https://api.example.org";
        QTest::newRow("trailing slash") << "https://api.example.org:8443/api/v1/"
                                        << "https://api.example.org:8443/api/v1"
                                        << "https://api.example.org:8443";
        QTest::newRow("http loopback v4") << "http://127.0.0.1:3000/api/v1"
                                          << "http://127.0.0.1:3000/api/v1"
                                          << "http://127.0.0.1:3000";
        QTest::newRow("http localhost") << "http://localhost:3000/api/v1"
                                        << "http://localhost:3000/api/v1"
                                        << "http://localhost:3000";
        QTest::newRow("http loopback v6") << "http://[::1]:3000/api/v1"
                                          << "http://[::1]:3000/api/v1"
                                          << "http://[::1]:3000";
        QTest::newRow("http remote") << "http://api.example.org/api/v1"
                                     << ""
                                     << "";
        QTest::newRow("http private") << "http://192.168.1.4/api/v1"
                                      << ""
                                      << "";
        QTest::newRow("localhost lookalike") << "http://localhost.example.org/api/v1"
                                             << ""
                                             << "";
        QTest::newRow("ftp") << "ftp://api.example.org/api/v1"
                             << ""
                             << "";
        QTest::newRow("no host") << "https:///api/v1"
                                 << ""
                                 << "";
        QTest::newRow("relative") << "/api/v1"
                                  << ""
                                  << "";
        QTest::newRow("credentials") << "https://user:pw@api.example.org/api/v1"
                                     << ""
                                     << "";
    }
    void baseUrls() {
        QFETCH(QString, input);
        QFETCH(QString, base);
        QFETCH(QString, origin);
        if (base.isEmpty()) {
            try {
                ApiConfig::fromSettings(input);
                QFAIL("accepted");
            } catch (const ApiConfigError& e) {
                QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("QUORVANE_API_BASE_URL")));
            }
            return;
        }
        const ApiConfig config = ApiConfig::fromSettings(input);
        QCOMPARE(config.baseUrl.toString(), base);
        QCOMPARE(config.socketUrl.toString(), origin);
        QCOMPARE(config.urlFor(QStringLiteral("/auth/otp/send")).toString(), base + QStringLiteral("/auth/otp/send"));
    }

    void caFileMustHoldCertificates() {
        try {
            ApiConfig::fromSettings(QStringLiteral("https://api.example.org/api/v1"),
                                    QStringLiteral("/nonexistent.pem"));
            QFAIL("accepted");
        } catch (const ApiConfigError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("QUORVANE_CA_FILE")));
        }
    }

    void environmentOverridesTheBuildDefault() {
        qputenv("QUORVANE_API_BASE_URL", "http://127.0.0.1:9/api/v1");
        QCOMPARE(ApiConfig::fromEnvironment().baseUrl.toString(), QStringLiteral("http://127.0.0.1:9/api/v1"));
        qputenv("QUORVANE_API_BASE_URL", "http://example.org/api/v1");
        QVERIFY_THROWS_EXCEPTION(ApiConfigError, ApiConfig::fromEnvironment());
        qunsetenv("QUORVANE_API_BASE_URL");
        QCOMPARE(ApiConfig::fromEnvironment().baseUrl.scheme(), QStringLiteral("https"));
    }
};

QTEST_GUILESS_MAIN(TestApiConfig)
#include "tst_api_config.moc"
