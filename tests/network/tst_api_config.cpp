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

    // Every form a URL accepts for a loopback address, and nothing outside the loopback network.
    void loopbackHosts_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        const std::pair<const char*, bool> rows[] = {
            {"127.0.0.1", true},
            {"127.1", true},
            {"127.255.255.254", true},
            {"0x7f.1", true},
            {"2130706433", true},
            {"0177.0.0.1", true},
            {"::1", true},
            {"0:0:0:0:0:0:0:1", true},
            {"::ffff:127.0.0.1", true},
            {"::ffff:7f00:1", true},
            {"LocalHost", true},
            {"128.0.0.1", false},
            {"10.0.0.1", false},
            {"1.127.0.0", false},
            {"::2", false},
            {"::ffff:10.0.0.1", false},
            {"fe80::1", false},
            {"127.0.0.1.example.org", false},
            {"localhost.example.org", false},
            {"example.org", false},
            {"", false},
        };
        for (const auto& [host, loopback] : rows)
            QTest::newRow(*host ? host : "empty") << QString::fromLatin1(host) << loopback;
    }
    void loopbackHosts() {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(ApiConfig::isLoopbackHost(host), loopback);
    }

    // The blocks of a CA file that decode to a certificate, whatever surrounds them.
    void pemBlocks_data() {
        QTest::addColumn<QByteArray>("pem");
        QTest::addColumn<int>("certificates");
        const QByteArray der = QByteArray::fromHex("3082010a0282010100c0ffee");
        const QByteArray block = "-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n";
        QTest::newRow("one") << block << 1;
        QTest::newRow("two with text around") << "Subject: a\r\n" + block + "comment\n" + block << 2;
        QTest::newRow("a key is not a certificate")
            << QByteArray("-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n") << 0;
        QTest::newRow("not base64") << QByteArray("-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n")
                                    << 0;
        QTest::newRow("not DER") << QByteArray("-----BEGIN CERTIFICATE-----\n" + QByteArray("hello").toBase64() +
                                               "\n-----END CERTIFICATE-----\n")
                                 << 0;
        QTest::newRow("cut short") << block.left(block.size() - 10) << 0;
    }
    void pemBlocks() {
        QFETCH(QByteArray, pem);
        QFETCH(int, certificates);
        const QList<QByteArray> found = ApiConfig::certificatesFromPem(pem);
        QCOMPARE(found.size(), certificates);
        for (const QByteArray& certificate : found)
            QCOMPARE(certificate, QByteArray::fromHex("3082010a0282010100c0ffee"));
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
