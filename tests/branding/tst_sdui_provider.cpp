/*
 * Checks how a text set on the server reaches the interface: a service fetches a JSON
 * configuration over HTTP, and a provider keeps it and hands out single texts, or a built-in
 * fallback when there is none. init() builds a fixture with a scripted server, then the service on
 * the fixture's api, then the provider on the service; cleanup() takes them down in reverse. A
 * test sets the server's answer first, runs a coroutine to its end with awaitTask(), and then
 * compares the result and, where it matters, the number of requests the server has counted.
 */
#include "core/sdui/http_sdui_service_impl.h"
#include "core/sdui/sdui_provider.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kHomePath = QStringLiteral("/sdui/mobile_home");
const QString kFallback = QStringLiteral("منصتك التعليمية المتكاملة");

// Builds the "data" object of an answer. An undefined argument leaves its key out, which is not
// the same as a JSON null: config(payload, QJsonValue::Undefined) gives an object with a payload
// and no version.
QJsonObject config(const QJsonValue& payload, const QJsonValue& version = 1) {
    QJsonObject data;
    if (!payload.isUndefined())
        data.insert(QStringLiteral("payload"), payload);
    if (!version.isUndefined())
        data.insert(QStringLiteral("version"), version);
    return data;
}
} // namespace

// Server-driven texts over the real service and client, against a scripted server.
class TestSduiProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> _fixture;
    // Declared after the fixture it is built on and before the provider that uses it, so the
    // members are also destroyed in a valid order by themselves.
    std::unique_ptr<HttpSduiServiceImpl> _service;
    std::unique_ptr<SduiProvider> _sdui;

    // The handler keeps its own copy of the reply, so the caller's variable may change or go away.
    // Calling this again replaces the answer for later requests, as the retry test does.
    void _answer(HttpFake::Reply reply) {
        _fixture->server->on("GET", kHomePath, [reply](const HttpFake::Request&) { return reply; });
    }

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<ApiFixture>();
        // A failure here leaves init() at once, and Qt Test then skips the test function, so
        // nothing runs against a server without a port.
        QVERIFY(_fixture->server->port() != 0);
        _service = std::make_unique<HttpSduiServiceImpl>(*_fixture->api);
        _sdui = std::make_unique<SduiProvider>(*_service);
    }
    void cleanup() {
        _sdui.reset();
        _service.reset();
        _fixture.reset();
    }

    void fetchConfigTakesOnlyWellFormedDocuments_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<bool>("found");
        const QJsonObject payload{{QStringLiteral("roleSelectionSubtitle"), QStringLiteral("أهلاً")}};
        // Wraps a value the way the server does: envelope(config(payload)) becomes {"data":
        // {"payload": {...}, "version": 1}}.
        const auto envelope = [](const QJsonValue& data) {
            return QJsonValue(QJsonObject{{QStringLiteral("data"), data}});
        };
        QTest::newRow("payload and version") << 200 << envelope(config(payload)) << true;
        // JSON has a single number type, so 2.0 counts as the whole number 2, while 1.5 further
        // down makes the document malformed.
        QTest::newRow("version as a whole float") << 200 << envelope(config(payload, 2.0)) << true;
        QTest::newRow("no data") << 200 << QJsonValue(QJsonObject{}) << false;
        QTest::newRow("empty data") << 200 << envelope(QJsonObject{}) << false;
        QTest::newRow("payload a list") << 200 << envelope(config(QJsonArray{payload})) << false;
        QTest::newRow("payload missing") << 200 << envelope(config(QJsonValue::Undefined)) << false;
        QTest::newRow("version fractional") << 200 << envelope(config(payload, 1.5)) << false;
        QTest::newRow("version as text") << 200 << envelope(config(payload, QStringLiteral("1"))) << false;
        QTest::newRow("version missing") << 200 << envelope(config(payload, QJsonValue::Undefined)) << false;
        QTest::newRow("data a list") << 200 << envelope(QJsonArray{}) << false;
        // An error status is expected to end like a malformed document, in an empty result, and
        // not in an exception.
        QTest::newRow("not found") << 404
                                   << QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("غير موجود")}})
                                   << false;
        QTest::newRow("server error") << 500 << QJsonValue(QJsonObject{}) << false;
    }
    void fetchConfigTakesOnlyWellFormedDocuments() {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(bool, found);
        _answer(HttpFake::json(status, body));
        const auto result = awaitTask(_service->fetchConfig(QStringLiteral("mobile_home")));
        QCOMPARE(result.has_value(), found);
        // An empty result has no payload to look into, so the text is compared only in the rows
        // that expect one.
        if (found)
            QCOMPARE(result->payload.value(QStringLiteral("roleSelectionSubtitle")).toString(), QStringLiteral("أهلاً"));
        // Exactly one request in the failing rows too: neither a malformed document nor a 500 may
        // start a second try.
        QCOMPARE(_fixture->server->count("GET", kHomePath), 1);
    }

    // The key becomes part of the path, mobile_home being fetched from /sdui/mobile_home, so
    // "../auth/refresh" would lead out of /sdui/. An empty result alone could also come from an
    // error answer; the empty request list shows that nothing was sent.
    void keysThatWouldChangeThePathAreNotFetched() {
        const auto result = awaitTask(_service->fetchConfig(QStringLiteral("../auth/refresh")));
        QVERIFY(!result);
        QCOMPARE(_fixture->server->requests.size(), 0);
    }

    void subtitleFromTheHomeConfiguration_data() {
        QTest::addColumn<QJsonValue>("payload"); // undefined: no configuration at all
        QTest::addColumn<QString>("expected");
        QTest::newRow("no configuration") << QJsonValue(QJsonValue::Undefined) << kFallback;
        QTest::newRow("key missing") << QJsonValue(QJsonObject{{QStringLiteral("other"), QStringLiteral("x")}})
                                     << kFallback;
        QTest::newRow("text") << QJsonValue(QJsonObject{
                                     {QStringLiteral("roleSelectionSubtitle"), QStringLiteral("تعلّم معنا")}})
                              << QStringLiteral("تعلّم معنا");
        // A value that is not text is still shown, a number by its digits and an object as compact
        // JSON. Null counts as no value and gives the fallback.
        QTest::newRow("number") << QJsonValue(QJsonObject{{QStringLiteral("roleSelectionSubtitle"), 2.5}})
                                << QStringLiteral("2.5");
        QTest::newRow("nested object") << QJsonValue(
                                              QJsonObject{{QStringLiteral("roleSelectionSubtitle"),
                                                           QJsonObject{{QStringLiteral("ar"), QStringLiteral("س")}}}})
                                       << QStringLiteral(R"({"ar":"س"})");
        QTest::newRow("null") << QJsonValue(QJsonObject{{QStringLiteral("roleSelectionSubtitle"), QJsonValue()}})
                              << kFallback;
    }
    void subtitleFromTheHomeConfiguration() {
        QFETCH(QJsonValue, payload);
        QFETCH(QString, expected);
        if (payload.isUndefined())
            _answer(HttpFake::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("غير موجود")}}));
        else
            _answer(HttpFake::data(config(payload)));
        // Nothing is loaded yet, so text() has to give the fallback at once, without waiting for
        // the server.
        QCOMPARE(_sdui->text(), kFallback);
        awaitTask(_sdui->load());
        QCOMPARE(_sdui->text(), expected);
    }

    void dottedPathsDescendThroughObjectsOnly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: no value
        QTest::newRow("two levels") << QStringLiteral("a.b") << QStringLiteral("deep");
        // "a.b" is already the text "deep", so there is no object left in which to look up "c". In
        // the next row "0" is not taken as an index into the list.
        QTest::newRow("through a text") << QStringLiteral("a.b.c") << QString();
        QTest::newRow("through a list") << QStringLiteral("list.0") << QString();
        QTest::newRow("missing segment") << QStringLiteral("a.x") << QString();
        QTest::newRow("boolean") << QStringLiteral("flag") << QStringLiteral("true");
    }
    void dottedPathsDescendThroughObjectsOnly() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QJsonObject configuration{
            {QStringLiteral("a"), QJsonObject{{QStringLiteral("b"), QStringLiteral("deep")}}},
            {QStringLiteral("list"), QJsonArray{QStringLiteral("x")}},
            {QStringLiteral("flag"), true}};
        // lookup() gives an optional; a missing value becomes an empty string here, which is what
        // the empty `expected` cells stand for.
        QCOMPARE(SduiProvider::lookup(configuration, path).value_or(QString()), expected);
    }

    // One fetch at a time, none once cached, and another try after a failure.
    void loadFetchesOnceAndRetriesAfterAFailure() {
        QSignalSpy changed(_sdui.get(), &SduiProvider::changed);
        // First round: the failure stores nothing, emits no changed() and ends the loading state,
        // which leaves the next load() free to ask again.
        _answer(HttpFake::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("مشغول")}}));
        awaitTask(_sdui->load());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!_sdui->config(SduiProvider::kHomeKey));
        QVERIFY(!_sdui->isLoading(SduiProvider::kHomeKey));

        HttpFake::Reply slow =
            HttpFake::data(config(QJsonObject{{QStringLiteral("roleSelectionSubtitle"), QStringLiteral("مرحباً")}}));
        slow.delay = 30ms;
        _answer(slow);
        // A QCoro task starts running when the function is called, not when it is awaited, so
        // isLoading() is already true on the next line. The task is kept so that this same load
        // can be awaited later.
        QCoro::Task<> first = _sdui->load();
        QVERIFY(_sdui->isLoading(SduiProvider::kHomeKey));
        awaitTask(_sdui->load()); // returns at once: the first one is on its way
        // Had the second call waited for the first one's reply, the signal would already have been
        // counted here.
        QCOMPARE(changed.count(), 0);
        awaitTask(std::move(first));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_sdui->text(), QStringLiteral("مرحباً"));

        // Answered from what is stored: the count stays at 2, one request for the 503 and one for
        // the good reply, and changed() is not emitted again.
        awaitTask(_sdui->load());
        QCOMPARE(_fixture->server->count("GET", kHomePath), 2);
        QCOMPARE(changed.count(), 1);
    }

    // A load still waiting when the holder (and the service it owns) goes away ends quietly.
    void aLoadOutlivingItsHolderTouchesNothing() {
        HttpFake::Reply slow = HttpFake::data(config(QJsonObject{}));
        slow.delay = 30ms;
        _answer(slow);
        // This provider is given ownership of its service, unlike the one from init(), so the
        // reset() below destroys both while the reply is still 30 ms away.
        auto owning = std::make_unique<SduiProvider>(std::make_unique<HttpSduiServiceImpl>(*_fixture->api));
        QCoro::Task<> pending = owning->load();
        owning.reset();
        // Waits until the reply has come and the coroutine has run on without its provider.
        awaitTask(std::move(pending));
        QCOMPARE(_fixture->server->count("GET", kHomePath), 1);
    }
};

QTEST_GUILESS_MAIN(TestSduiProvider)
#include "tst_sdui_provider.moc"
