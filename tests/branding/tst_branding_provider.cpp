/*
 * Checks how BrandingProvider asks for the published version, fetches the branding document when
 * that version differs from the one held, and applies or rejects what comes back. Tests put the
 * server's state into _published and _document, mostly through _publish; the handlers set up by
 * _serve read those members at request time, and _refresh waits for one whole round. Most tests
 * apply a first branding and then a second one under another version number, because an unchanged
 * number would leave the second document unread. The provider works on the fixture's api, so it is
 * built after the fixture and destroyed before it.
 */
#include "core/branding/branding_provider.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kVersionPath = QStringLiteral("/sdui/app_branding/version");
const QString kBrandingPath = QStringLiteral("/sdui/app_branding");

// Takes a QJsonValue instead of an int so that tests can also publish fractions and text as the
// version.
QJsonObject versionData(const QJsonValue& version) {
    return QJsonObject{{QStringLiteral("version"), version}};
}

// An undefined version leaves the key out altogether, which is a different case from a null or
// wrongly typed one. The payload may be any JSON value, so a list can stand where an object is
// expected.
QJsonObject document(const QJsonValue& version, const QJsonValue& payload) {
    QJsonObject doc{{QStringLiteral("payload"), payload}};
    if (!version.isUndefined())
        doc.insert(QStringLiteral("version"), version);
    return doc;
}

} // namespace

// The platform's published branding, served by a scripted server that tests change between refreshes.
class TestBrandingProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> _fixture;
    // Declared after _fixture so that, with members destroyed in reverse order, the provider goes
    // first even when cleanup has not run.
    std::unique_ptr<BrandingProvider> _branding;

    // What the server publishes; handlers read these on every request.
    QJsonValue _published;
    QJsonObject _document;

    // Sets both answers together so that the version check and the document agree. Tests that need
    // them to disagree assign the two members directly.
    void _publish(const QJsonValue& version, const QJsonObject& payload, bool withVersion = true) {
        _published = version;
        _document = document(withVersion ? version : QJsonValue(QJsonValue::Undefined), payload);
    }
    void _refresh() { awaitTask(_branding->refresh()); }
    void _serve() {
        // The lambdas capture this and read the members on each call, so a later _publish takes
        // effect without registering anything again. Calling _serve again also puts these handlers
        // back after a test has replaced them.
        _fixture->server->on("GET", kVersionPath,
                             [this](const HttpFake::Request&) { return HttpFake::data(versionData(_published)); });
        _fixture->server->on("GET", kBrandingPath,
                             [this](const HttpFake::Request&) { return HttpFake::data(_document); });
    }

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<ApiFixture>();
        // Port 0 means the server is not listening. QVERIFY then returns from init with _branding
        // still null, a state cleanup has to cope with.
        QVERIFY(_fixture->server->port() != 0);
        _serve();
        // The short interval lets the periodic test see several ticks quickly. It has no effect
        // until start() is called, so the other tests can count requests exactly.
        _branding = std::make_unique<BrandingProvider>(*_fixture->api, 20ms);
    }
    void cleanup() {
        // Requests still on their way when the client goes would never finish.
        if (_branding && _fixture && _fixture->server)
            QTRY_COMPARE(_branding->refreshesInFlight(), 0);
        // The provider was given the fixture's api by reference, so it must be gone before the
        // fixture is.
        _branding.reset();
        _fixture.reset();
    }

    void startsWithThePlatformDefaults() {
        QCOMPARE(_branding->appName(), QStringLiteral("منصة كورفان التعليمية"));
        QCOMPARE(_branding->primaryColor(), 0xFF0F7C82u);
        QCOMPARE(_branding->secondaryColor(), 0xFFC9A44Cu);
        QCOMPARE(_branding->navyColor(), 0xFF0B2545u);
        QCOMPARE(_branding->backgroundColor(), 0xFFF5F7FAu);
        // -1 stands for no branding applied yet and differs from the versions published here, so
        // the first refresh fetches the document.
        QCOMPARE(_branding->version(), -1);
        // An unknown icon name gives an empty string, not an error.
        QCOMPARE(_branding->icon(QStringLiteral("role_parent")), QString());
    }

    // The same text in all four colour fields: each parses alike or falls back to its own default.
    void colourRule_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("parses");
        // Rows that do not parse carry 0 here, but colourRule ignores it and expects each field's
        // default.
        QTest::addColumn<quint32>("argb");
        // Six digits get FF put in front as alpha: 0F7C82 becomes FF0F7C82. With eight digits the
        // first two are the alpha, so 800F7C82 is kept as it stands.
        QTest::newRow("RRGGBB is opaque") << QJsonValue(QStringLiteral("#0F7C82")) << true << 0xFF0F7C82u;
        QTest::newRow("AARRGGBB keeps alpha") << QJsonValue(QStringLiteral("#800F7C82")) << true << 0x800F7C82u;
        QTest::newRow("lower case") << QJsonValue(QStringLiteral("#c9a44c")) << true << 0xFFC9A44Cu;
        QTest::newRow("no hash sign") << QJsonValue(QStringLiteral("0F7C82")) << false << 0u;
        QTest::newRow("not hexadecimal") << QJsonValue(QStringLiteral("#GG7C82")) << false << 0u;
        QTest::newRow("words") << QJsonValue(QStringLiteral("teal")) << false << 0u;
        QTest::newRow("hash only") << QJsonValue(QStringLiteral("#")) << false << 0u;
        QTest::newRow("three digits") << QJsonValue(QStringLiteral("#FFF")) << false << 0u;
        // Seven digits lie between the two accepted lengths and fit neither.
        QTest::newRow("seven digits") << QJsonValue(QStringLiteral("#0F7C82F")) << false << 0u;
        QTest::newRow("too long") << QJsonValue(QStringLiteral("#FF0F7C8200")) << false << 0u;
        // Six characters follow the hash, so a length check alone would let this through, and
        // -F7C82 reads as a signed hexadecimal number. It still has to be refused.
        QTest::newRow("signed") << QJsonValue(QStringLiteral("#-F7C82")) << false << 0u;
        // The number equals a valid packed colour, yet only text is accepted.
        QTest::newRow("number") << QJsonValue(double(0xFF0F7C82)) << false << 0u;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << 0u;
    }
    void colourRule() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, parses);
        QFETCH(quint32, argb);
        // A branding whose colours differ from the defaults comes first, so that "default" is not "unchanged".
        const QString other = QStringLiteral("#123456");
        _publish(1, QJsonObject{{QStringLiteral("primaryColorHex"), other},
                                {QStringLiteral("secondaryColorHex"), other},
                                {QStringLiteral("navyColorHex"), other},
                                {QStringLiteral("backgroundColorHex"), other}});
        _refresh();
        // Confirms that the first branding was really applied; otherwise the defaults expected
        // below could simply be left over from construction.
        QCOMPARE(_branding->navyColor(), 0xFF123456u);

        QJsonObject payload;
        for (const char* key : {"primaryColorHex", "secondaryColorHex", "navyColorHex", "backgroundColorHex"}) {
            // The "absent" row leaves all four keys out, so the payload is then an empty object.
            if (!value.isUndefined())
                payload.insert(QLatin1String(key), value);
        }
        _publish(2, payload);
        _refresh();
        // An unreadable colour does not fail the refresh: version 2 is taken and only the field
        // concerned falls back.
        QCOMPARE(_branding->version(), 2);
        QCOMPARE(_branding->primaryColor(), parses ? argb : BrandingProvider::kDefaultPrimary);
        QCOMPARE(_branding->secondaryColor(), parses ? argb : BrandingProvider::kDefaultSecondary);
        QCOMPARE(_branding->navyColor(), parses ? argb : BrandingProvider::kDefaultNavy);
        QCOMPARE(_branding->backgroundColor(), parses ? argb : BrandingProvider::kDefaultBackground);
    }

    // The name follows another rule than the colours: an unusable name keeps the one already held
    // instead of going back to the default.
    void appNameIsTakenTrimmedAndOnlyWhenNotBlank_data() {
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<QString>("expected");
        // Must stay equal to the name the test publishes as version 1, since the fallback rows
        // expect exactly that text.
        const QString previous = QStringLiteral("أكاديمية النور");
        QTest::newRow("blanks around") << QJsonValue(QStringLiteral("  منصة جديدة \n")) << QStringLiteral("منصة جديدة");
        QTest::newRow("only blanks") << QJsonValue(QStringLiteral(" \t ")) << previous;
        QTest::newRow("empty") << QJsonValue(QString()) << previous;
        QTest::newRow("not a text") << QJsonValue(42) << previous;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << previous;
    }
    void appNameIsTakenTrimmedAndOnlyWhenNotBlank() {
        QFETCH(QJsonValue, name);
        QFETCH(QString, expected);
        _publish(1, QJsonObject{{QStringLiteral("appName"), QStringLiteral("أكاديمية النور")}});
        _refresh();
        QJsonObject payload;
        if (!name.isUndefined())
            payload.insert(QStringLiteral("appName"), name);
        _publish(2, payload);
        // Created after the first refresh, so it counts the second one only.
        QSignalSpy changed(_branding.get(), &BrandingProvider::changed);
        _refresh();
        // The signal goes with applying a new version, not with a visible difference: it fires
        // once even in the rows where the name stays the same.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_branding->appName(), expected);
    }

    void iconsKeepTextEntriesOnly() {
        const QString picture = QStringLiteral("https://cdn.example.org/parent.png");
        // The number 7 and the null are dropped one by one; they do not spoil the valid entry
        // beside them.
        _publish(1, QJsonObject{{QStringLiteral("icons"), QJsonObject{{QStringLiteral("role_parent"), picture},
                                                                      {QStringLiteral("role_teacher"), 7},
                                                                      {QStringLiteral("role_other"), QJsonValue()}}}});
        _refresh();
        QCOMPARE(_branding->icon(QStringLiteral("role_parent")), picture);
        QCOMPARE(_branding->icon(QStringLiteral("role_teacher")), QString());
        QCOMPARE(_branding->icon(QStringLiteral("role_other")), QString());

        // Icons that are not an object empty the map.
        _publish(2, QJsonObject{{QStringLiteral("icons"), QJsonArray{picture}}});
        _refresh();
        QCOMPARE(_branding->icon(QStringLiteral("role_parent")), QString());
    }

    void anUnchangedVersionFetchesNothingMore() {
        _publish(3, QJsonObject{{QStringLiteral("appName"), QStringLiteral("أ")}});
        QSignalSpy changed(_branding.get(), &BrandingProvider::changed);
        _refresh();
        _refresh();
        _refresh();
        QCOMPARE(_fixture->server->count("GET", kVersionPath), 3);
        // Only the first of the three refreshes found a new version (3 against -1). The version
        // path begins with the branding path, so this count also depends on whole paths being
        // compared.
        QCOMPARE(_fixture->server->count("GET", kBrandingPath), 1);
        QCOMPARE(changed.count(), 1);

        _publish(4, QJsonObject{{QStringLiteral("appName"), QStringLiteral("ب")}});
        _refresh();
        QCOMPARE(_fixture->server->count("GET", kBrandingPath), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(_branding->appName(), QStringLiteral("ب"));
    }

    // The number in the document takes precedence over the one from the version check, which steps
    // in when the document has none or has text. Fractions are cut, not rounded: 5.9 published
    // with 8.7 in the document gives 8, and 6.99 alone gives 6.
    void theDocumentsVersionWinsAndIsTruncated_data() {
        QTest::addColumn<QJsonValue>("published");
        QTest::addColumn<QJsonValue>("documentVersion");
        QTest::addColumn<int>("expected");
        QTest::newRow("document's own") << QJsonValue(5) << QJsonValue(7) << 7;
        QTest::newRow("document without") << QJsonValue(5) << QJsonValue(QJsonValue::Undefined) << 5;
        QTest::newRow("document's not a number") << QJsonValue(5) << QJsonValue(QStringLiteral("7")) << 5;
        QTest::newRow("fractions truncated") << QJsonValue(5.9) << QJsonValue(8.7) << 8;
        QTest::newRow("published fraction") << QJsonValue(6.99) << QJsonValue(QJsonValue::Undefined) << 6;
    }
    void theDocumentsVersionWinsAndIsTruncated() {
        QFETCH(QJsonValue, published);
        QFETCH(QJsonValue, documentVersion);
        QFETCH(int, expected);
        // Assigned directly, not through _publish, because the two versions must be able to
        // differ.
        _published = published;
        _document = document(documentVersion, QJsonObject{});
        _refresh();
        QCOMPARE(_branding->version(), expected);
    }

    // After a good branding, every kind of failure keeps it whole and notifies nobody; once the server
    // answers well again the new branding applies (a failed attempt does not count as having seen it).
    void aFailedRefreshKeepsTheBrandingHeld_data() {
        QTest::addColumn<QString>("failure");
        for (const char* failure :
             {"version refused", "version without data", "version missing", "version as text", "branding refused",
              "branding without data", "payload a list", "payload missing", "server gone"})
            QTest::newRow(failure) << QString::fromLatin1(failure);
    }
    void aFailedRefreshKeepsTheBrandingHeld() {
        QFETCH(QString, failure);
        // Name, colour and icon all differ from the defaults, so a failed refresh that reset any
        // of them would show.
        const QJsonObject good{
            {QStringLiteral("appName"), QStringLiteral("أكاديمية النور")},
            {QStringLiteral("primaryColorHex"), QStringLiteral("#AA112233")},
            {QStringLiteral("icons"), QJsonObject{{QStringLiteral("role_parent"), QStringLiteral("x")}}}};
        _publish(1, good);
        _refresh();

        // Carries no colour and no icons, so the recovery at the end can tell replacing the
        // branding from merging into it.
        const QJsonObject next{{QStringLiteral("appName"), QStringLiteral("اسم آخر")}};
        _publish(2, next);
        const auto refused = [](const HttpFake::Request&) {
            return HttpFake::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("الخدمة غير متاحة")}});
        };
        // A successful status with an empty body object, unlike "version missing", where the data
        // is there but lacks its version field.
        const auto noData = [](const HttpFake::Request&) { return HttpFake::json(200, QJsonObject{}); };
        // These texts must match the row names exactly. A row matching no branch would refresh
        // successfully and fail the check that no signal was sent.
        if (failure == QLatin1String("version refused"))
            _fixture->server->on("GET", kVersionPath, refused);
        else if (failure == QLatin1String("version without data"))
            _fixture->server->on("GET", kVersionPath, noData);
        else if (failure == QLatin1String("version missing"))
            _fixture->server->on("GET", kVersionPath,
                                 [](const HttpFake::Request&) { return HttpFake::data(QJsonObject{}); });
        else if (failure == QLatin1String("version as text"))
            _published = QStringLiteral("2");
        else if (failure == QLatin1String("branding refused"))
            _fixture->server->on("GET", kBrandingPath, refused);
        else if (failure == QLatin1String("branding without data"))
            _fixture->server->on("GET", kBrandingPath, noData);
        else if (failure == QLatin1String("payload a list"))
            _document = document(2, QJsonArray{next});
        else if (failure == QLatin1String("payload missing"))
            _document = QJsonObject{{QStringLiteral("version"), 2}};
        else if (failure == QLatin1String("server gone"))
            _fixture->server.reset();

        // Created after the good branding was applied, and kept through the recovery so that it
        // counts both phases.
        QSignalSpy changed(_branding.get(), &BrandingProvider::changed);
        _refresh();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_branding->version(), 1);
        QCOMPARE(_branding->appName(), QStringLiteral("أكاديمية النور"));
        QCOMPARE(_branding->primaryColor(), 0xAA112233u);
        QCOMPARE(_branding->icon(QStringLiteral("role_parent")), QStringLiteral("x"));

        // With the server destroyed there is nothing to recover from; cleanup skips its wait in
        // this case too.
        if (!_fixture->server)
            return;
        // Restores the handlers a row may have replaced, while _publish repairs the members a row
        // may have altered. Both are needed because each row spoils one or the other.
        _serve();
        _publish(2, next);
        _refresh();
        // The failed attempt added no signal and version 1 stayed held, so version 2 still counts
        // as new and is applied now.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_branding->appName(), QStringLiteral("اسم آخر"));
        QCOMPARE(_branding->primaryColor(), BrandingProvider::kDefaultPrimary);
    }

    // The periodic refresh picks up a newly published branding without anyone asking.
    void startRefreshesAtOnceAndThenPeriodically() {
        _publish(1, QJsonObject{{QStringLiteral("appName"), QStringLiteral("أ")}});
        // Created before start() so that the signal from the immediate refresh is counted as well.
        QSignalSpy changed(_branding.get(), &BrandingProvider::changed);
        _branding->start();
        _branding->start(); // a second start adds no second timer
        QVERIFY(_branding->isRunning());
        QTRY_COMPARE(_branding->appName(), QStringLiteral("أ"));
        // One check comes from start() itself and the others from the timer. The comparison is >=
        // because ticks go on while the test waits, so an exact count could be overshot.
        QTRY_VERIFY(_fixture->server->count("GET", kVersionPath) >= 4);

        _publish(2, QJsonObject{{QStringLiteral("appName"), QStringLiteral("ب")}});
        QTRY_COMPARE(_branding->appName(), QStringLiteral("ب"));
        QCOMPARE(changed.count(), 2); // overlapping ticks apply a version once

        _branding->dispose();
        QVERIFY(!_branding->isRunning());
        // Stopping the timer does not end refreshes already sent, so the test waits for these to
        // drain.
        QTRY_COMPARE(_branding->refreshesInFlight(), 0);
    }

    // A refresh still waiting for the server when the holder goes away ends quietly.
    void aRefreshOutlivingItsHolderTouchesNothing() {
        _publish(1, QJsonObject{{QStringLiteral("appName"), QStringLiteral("أ")}});
        _fixture->server->on("GET", kVersionPath, [this](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(versionData(_published));
            // Holds the version reply back long enough for the provider to be destroyed while the
            // refresh is still waiting.
            reply.delay = 30ms;
            return reply;
        });
        // A QCoro task starts running when called, without being awaited, so the refresh is
        // already under way when the provider is reset.
        QCoro::Task<> pending = _branding->refresh();
        _branding.reset();
        // The coroutine must still finish by itself; if it hung, this wait would not complete
        // normally.
        awaitTask(std::move(pending));
        // Version 1 would normally lead to fetching the document. No such request shows that the
        // refresh stopped once its holder was gone.
        QCOMPARE(_fixture->server->count("GET", kBrandingPath), 0);
    }
};

QTEST_GUILESS_MAIN(TestBrandingProvider)
#include "tst_branding_provider.moc"
