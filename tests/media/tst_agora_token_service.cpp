/*
 * Tests how a room token answer is parsed and how it is fetched over HTTP. The parsing tests pass
 * JSON straight to `AgoraTokenResult::fromJson`, while the fetching tests run the service against
 * the fake server in `ApiFixture` and wait for the task. Both start from the same complete answer,
 * so a parsing case changes one member and leaves the others valid. Failures are told apart by
 * type: `ApiFormatError` for an unusable answer, `ApiException` with its status for a refusal.
 */
#include "features/live_classroom/services/http_agora_token_service_impl.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject fullAnswer() {
    return QJsonObject{{u"appId"_s, u"wss://media.example/rtc"_s},
                       {u"token"_s, u"t-1"_s},
                       {u"uid"_s, 41},
                       {u"teacherUid"_s, 12},
                       {u"canPublish"_s, true},
                       {u"mic"_s, true},
                       {u"cam"_s, false}};
}

// `fullAnswer()` with member `key` set to the JSON `value`, or removed when `value` is "absent".
QJsonObject answerWith(const QString& key, const QByteArray& value) {
    QJsonObject answer = fullAnswer();
    // A bare value such as 41.9 is wrapped to `[41.9]` and taken out again, because a JSON
    // document is parsed from an array or object. JSON null stays a present member, unlike
    // "absent". A value that does not parse yields an undefined one, and inserting that removes
    // the key, so a typo in a row acts like "absent".
    if (value == "absent")
        answer.remove(key);
    else
        answer.insert(key, QJsonDocument::fromJson("[" + value + "]").array().first());
    return answer;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// `_data`, so the two must be renamed together. Values in a row follow the order of the
// `addColumn` calls.
class TestAgoraTokenService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAFullAnswer() {
        const AgoraTokenResult result = AgoraTokenResult::fromJson(fullAnswer());
        QCOMPARE(result.appId, u"wss://media.example/rtc"_s);
        QCOMPARE(result.token, u"t-1"_s);
        QCOMPARE(result.uid, 41);
        QCOMPARE(result.teacherUid, std::optional<int>(12));
        QVERIFY(result.canPublish);
        QVERIFY(result.mic);
        QVERIFY(!result.cam);
    }

    void readsMembers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("expected"); // the field read, in text form

        // The flags default to true: only a JSON `false` turns one off. Null, the text "false" and
        // the number 0 all count as true.
        QTest::newRow("canPublish absent") << u"canPublish"_s << QByteArray("absent") << false << u"true"_s;
        QTest::newRow("canPublish false") << u"canPublish"_s << QByteArray("false") << false << u"false"_s;
        QTest::newRow("canPublish null") << u"canPublish"_s << QByteArray("null") << false << u"true"_s;
        QTest::newRow("canPublish text false") << u"canPublish"_s << QByteArray("\"false\"") << false << u"true"_s;
        QTest::newRow("canPublish 0") << u"canPublish"_s << QByteArray("0") << false << u"true"_s;
        QTest::newRow("mic absent") << u"mic"_s << QByteArray("absent") << false << u"true"_s;
        QTest::newRow("mic false") << u"mic"_s << QByteArray("false") << false << u"false"_s;
        QTest::newRow("cam absent") << u"cam"_s << QByteArray("absent") << false << u"true"_s;
        QTest::newRow("cam false") << u"cam"_s << QByteArray("false") << false << u"false"_s;
        // Numbers are cut, not rounded, so 41.9 gives 41, and text is accepted once the spaces
        // around it are dropped. A missing, null, boolean or non-numeric uid must fail, as must
        // 1e12, which exceeds the int maximum of 2147483647.
        QTest::newRow("uid cut") << u"uid"_s << QByteArray("41.9") << false << u"41"_s;
        QTest::newRow("uid as text") << u"uid"_s << QByteArray("\" 41 \"") << false << u"41"_s;
        QTest::newRow("uid absent") << u"uid"_s << QByteArray("absent") << true << QString();
        QTest::newRow("uid null") << u"uid"_s << QByteArray("null") << true << QString();
        QTest::newRow("uid not a number") << u"uid"_s << QByteArray("\"abc\"") << true << QString();
        QTest::newRow("uid boolean") << u"uid"_s << QByteArray("true") << true << QString();
        QTest::newRow("uid out of range") << u"uid"_s << QByteArray("1e12") << true << QString();
        // Unlike uid, the teacher's uid may be missing or null, which reads as no value. A present
        // value of the wrong kind, such as an object, still fails.
        QTest::newRow("teacherUid absent") << u"teacherUid"_s << QByteArray("absent") << false << u"none"_s;
        QTest::newRow("teacherUid null") << u"teacherUid"_s << QByteArray("null") << false << u"none"_s;
        QTest::newRow("teacherUid cut") << u"teacherUid"_s << QByteArray("12.7") << false << u"12"_s;
        QTest::newRow("teacherUid object") << u"teacherUid"_s << QByteArray("{}") << true << QString();
        // The two strings are required and not converted: the number 5 is refused rather than read
        // as "5".
        QTest::newRow("appId absent") << u"appId"_s << QByteArray("absent") << true << QString();
        QTest::newRow("appId number") << u"appId"_s << QByteArray("5") << true << QString();
        QTest::newRow("token absent") << u"token"_s << QByteArray("absent") << true << QString();
        QTest::newRow("token null") << u"token"_s << QByteArray("null") << true << QString();
    }

    void readsMembers() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, fails);
        QFETCH(QString, expected);
        const QJsonObject answer = answerWith(key, value);
        // Failing rows stop here, so their empty `expected` is never compared.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(ApiFormatError, AgoraTokenResult::fromJson(answer));
            return;
        }
        const AgoraTokenResult r = AgoraTokenResult::fromJson(answer);
        const auto flag = [](bool b) { return b ? u"true"_s : u"false"_s; };
        QString actual;
        // There is no branch for `appId` or `token`, since their rows all expect a failure. A
        // passing row for either needs its own branch, or `actual` stays empty.
        if (key == u"canPublish")
            actual = flag(r.canPublish);
        else if (key == u"mic")
            actual = flag(r.mic);
        else if (key == u"cam")
            actual = flag(r.cam);
        else if (key == u"uid")
            actual = QString::number(r.uid);
        else if (key == u"teacherUid")
            actual = r.teacherUid ? QString::number(*r.teacherUid) : u"none"_s;
        QCOMPARE(actual, expected);
    }

    void fetchesWithTheRoomAndRole_data() {
        QTest::addColumn<bool>("publisher");
        QTest::addColumn<QString>("role");
        QTest::newRow("publisher") << true << u"publisher"_s;
        QTest::newRow("subscriber") << false << u"subscriber"_s;
    }

    void fetchesWithTheRoomAndRole() {
        QFETCH(bool, publisher);
        QFETCH(QString, role);
        ApiFixture f;
        f.server->on("GET", u"/rtc/token"_s, [](const HttpFake::Request&) { return HttpFake::data(fullAnswer()); });
        // The service works on the fixture's API object, so the fixture is declared first and
        // destroyed last.
        HttpAgoraTokenServiceImpl service(*f.api);
        // The space and `&` check the escaping of the room name. Unescaped, the query would split
        // at `&` and the server would see the channel "room 7" and a separate item "x".
        const AgoraTokenResult result = awaitTask(service.fetchToken(u"room 7&x"_s, publisher));
        QCOMPARE(result, AgoraTokenResult::fromJson(fullAnswer()));
        const auto requests = f.server->requestsTo("GET", u"/rtc/token"_s);
        // Stops the test unless exactly one request arrived, which also keeps `first()` below off
        // an empty list.
        QCOMPARE(requests.size(), 1);
        // Full decoding turns `%26` back into `&`, so the comparison is with the name as it was
        // passed in.
        QCOMPARE(requests.first().query.queryItemValue(u"channelName"_s, QUrl::FullyDecoded), u"room 7&x"_s);
        QCOMPARE(requests.first().query.queryItemValue(u"role"_s), role);
    }

    void failsOnAnEmptyOrIncompleteAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no data") << QByteArray("{\"data\": null}");
        QTest::newRow("empty object") << QByteArray("{\"data\": {}}");
        QTest::newRow("no uid") << QByteArray("{\"data\": {\"appId\": \"wss://m\", \"token\": \"t\"}}");
    }

    void failsOnAnEmptyOrIncompleteAnswer() {
        QFETCH(QByteArray, body);
        ApiFixture f;
        // The status is 200 in each case, so the failure has to come from the body. The handler
        // keeps its own copy of `body`.
        f.server->on("GET", u"/rtc/token"_s, [body](const HttpFake::Request&) { return HttpFake::Reply{200, body}; });
        HttpAgoraTokenServiceImpl service(*f.api);
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(service.fetchToken(u"r"_s, false)));
    }

    void passesServerRefusalsOn() {
        ApiFixture f;
        f.server->onJson("GET", u"/rtc/token"_s, 403, QJsonObject{{u"message"_s, u"ليس لديك صلاحية"_s}});
        HttpAgoraTokenServiceImpl service(*f.api);
        // Written as try and catch because the status is checked too, which the exception macro
        // cannot do. `QFAIL` covers a fetch that wrongly succeeds.
        try {
            awaitTask(service.fetchToken(u"r"_s, true));
            QFAIL("the fetch did not fail");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), std::optional<int>(403));
        }
    }
};

// Runs the tests under a QCoreApplication, so there is an event loop but no need for a display.
// The `.moc` include below is required because the `Q_OBJECT` class is defined in a source file.
QTEST_GUILESS_MAIN(TestAgoraTokenService)
#include "tst_agora_token_service.moc"
