// Lesson violations kept until the server takes them: retries, refusals, restarts, the cap and the user they
// belong to, against a scripted HTTP server on loopback and the in-memory keychain.

#include "features/monitoring/state/violation_outbox.h"
#include "tests/support/api_fixture.h"
#include "tests/support/await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <deque>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kPath = u"/monitoring/violations"_s;

// Both tokens are derived from the user id, so a request shows whose session it was sent with:
// "u1" gives "token-u1", seen at the server as "Bearer token-u1".
QString sessionOf(const QString& userId) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"accessToken"_s, QString(u"token-"_s + userId)},
                                                       {u"refreshToken"_s, QString(u"refresh-"_s + userId)},
                                                       {u"role"_s, u"student"_s},
                                                       {u"userId"_s, userId},
                                                       {u"isSupervisor"_s, false}})
                                 .toJson(QJsonDocument::Compact));
}

// Each user has an entry of their own. The tests use this key to seed the keychain and to look
// into it without going through the outbox.
QString keyOf(const QString& userId) {
    return QString::fromLatin1(SecureStorageService::kPendingLessonViolationsPrefix) + userId;
}

// A missing entry reads as an empty string, which parses to an empty array. Size 0 therefore does
// not tell "no entry" from "empty list"; tests that care ask contains() instead.
QJsonArray stored(const FakeSecureStorage& keychain, const QString& userId) {
    return QJsonDocument::fromJson(keychain.values.value(keyOf(userId)).toUtf8()).array();
}

// Answers the violation path with the queued statuses, then with 201.
struct ScriptedServer {
    std::deque<int> statuses;
    // The handler holds a pointer to this object, so the script must stay in place while requests
    // can arrive.
    void install(HttpFake& server) {
        server.on("POST", kPath, [this](const HttpFake::Request&) {
            int status = 201;
            if (!statuses.empty()) {
                status = statuses.front();
                statuses.pop_front();
            }
            // The body agrees with the status: 201 says success true, 503 says false.
            return HttpFake::json(status, QJsonObject{{u"success"_s, status < 300}, {u"message"_s, u"x"_s}});
        });
    }
};

// The second value is four times the first: 20ms gives 20ms and 80ms. Tests that must see no retry
// pass 1h, far longer than they run.
ViolationOutboxTiming quick(std::chrono::milliseconds first = 20ms) {
    return ViolationOutboxTiming{first, first * 4};
}

} // namespace

// Each test builds its own fixture, script and outbox, so no violation or scripted status carries
// over from one to the next.
class TestViolationOutbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The server cannot take it at first, then does: it reaches the server once, and nothing is left behind.
    void refusedThenAcceptedIsSentOnce() {
        ApiFixture fixture;
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
        // Two refusals and then the default 201, so delivery takes three posts.
        ScriptedServer script{{503, 500}};
        script.install(*fixture.server);
        ViolationOutbox outbox(*fixture.api, fixture.storage, quick());

        // The checks that follow describe the moment report() finishes. QCOMPARE does not run the
        // event loop; the QTRY_COMPARE further down does, and that lets the retries go out.
        awaitTask(outbox.report(u"cs-1"_s, u"الرياضيات"_s));
        // The first attempt failed: kept, in the keychain too, and tried again later.
        QCOMPARE(fixture.server->count("POST", kPath), 1);
        QCOMPARE(outbox.pendingCount(), 1);
        QCOMPARE(stored(fixture.keychain, u"u1"_s).size(), 1);
        QVERIFY(outbox.retryScheduled());

        QTRY_COMPARE(outbox.pendingCount(), 0);
        // One post each for 503, 500 and 201. A fourth would mean the violation was sent again
        // after it had been accepted.
        QCOMPARE(fixture.server->count("POST", kPath), 3);
        // The entry itself must be gone, which an empty list left under the key would not satisfy.
        QVERIFY(!fixture.keychain.values.contains(keyOf(u"u1"_s)));
        QVERIFY(!outbox.retryScheduled());
        // The last request is the accepted one. Its whole body is compared, so an additional field
        // would fail the test as well as a missing one.
        const auto requests = fixture.server->requestsTo("POST", kPath);
        QCOMPARE(
            requests.last().json().toObject(),
            (QJsonObject{{u"classSessionId"_s, u"cs-1"_s}, {u"type"_s, u"LESSON"_s}, {u"subject"_s, u"الرياضيات"_s}}));
        QCOMPARE(requests.last().headers.value("authorization"), QByteArray("Bearer token-u1"));
        // Accepted is final: nothing more goes out.
        awaitTask(outbox.sendPending());
        QCOMPARE(fixture.server->count("POST", kPath), 3);
    }

    // What the first answer means for the kept violation.
    void answerDecidesWhetherItIsKept_data() {
        // Of the 4xx rows, 408 and 429 keep the violation because the same request may succeed
        // later; the others drop it. The 5xx rows keep it and the 2xx rows drop it as delivered.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("created") << 201 << false;
        QTest::newRow("ok") << 200 << false;
        QTest::newRow("bad request: refused for good") << 400 << false;
        QTest::newRow("forbidden: refused for good") << 403 << false;
        QTest::newRow("unprocessable: refused for good") << 422 << false;
        QTest::newRow("request time-out: again") << 408 << true;
        QTest::newRow("too many requests: again") << 429 << true;
        QTest::newRow("server error: again") << 500 << true;
        QTest::newRow("unavailable: again") << 503 << true;
    }
    void answerDecidesWhetherItIsKept() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        ApiFixture fixture;
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
        // The inner braces make a queue holding this one status, not a queue of that length.
        ScriptedServer script{{status}};
        script.install(*fixture.server);
        // With the retry an hour away, the post count stays at 1 and a scheduled retry can still
        // be observed.
        ViolationOutbox outbox(*fixture.api, fixture.storage, quick(1h));
        awaitTask(outbox.report(std::nullopt, u"العلوم"_s));
        QCOMPARE(fixture.server->count("POST", kPath), 1);
        QCOMPARE(outbox.pendingCount(), kept ? 1 : 0);
        // Keeping a violation and scheduling a retry go together; a dropped one must leave no
        // timer behind.
        QCOMPARE(outbox.retryScheduled(), kept);
        QCOMPARE(stored(fixture.keychain, u"u1"_s).size(), kept ? 1 : 0);
    }

    // Cut off from the server, then the program ends: the next start sends what was kept.
    void survivesARestart() {
        // This map is all that passes from the first run to the second. The outbox, API client and
        // fixture of the first run end with the inner scope.
        QMap<QString, QString> keychainAfterwards;
        {
            ApiFixture fixture;
            fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
            fixture.server.reset(); // nothing answers any more
            ViolationOutbox outbox(*fixture.api, fixture.storage, quick(1h));
            awaitTask(outbox.report(u"cs-1"_s, u"الرياضيات"_s));
            awaitTask(outbox.report(u"cs-1"_s, u"العلوم"_s));
            QCOMPARE(outbox.pendingCount(), 2);
            // Copied while the outbox is still alive, so the entries must have been written by
            // report() and not by a destructor, which a crash would skip.
            keychainAfterwards = fixture.keychain.values;
        }
        ApiFixture restarted;
        restarted.keychain.values = keychainAfterwards;
        ScriptedServer script;
        script.install(*restarted.server);
        ViolationOutbox outbox(*restarted.api, restarted.storage, quick());
        // Nothing is reported in the second run, so setting the user has to load the kept
        // violations and send them by itself.
        outbox.setUser(u"u1"_s); // the restored session
        QTRY_COMPARE(restarted.server->count("POST", kPath), 2);
        // Waited for separately, because the server counts a request before the outbox has handled
        // its answer and removed the entry.
        QTRY_VERIFY(!restarted.keychain.values.contains(keyOf(u"u1"_s)));
        const auto requests = restarted.server->requestsTo("POST", kPath);
        // Oldest first.
        QCOMPARE(requests.at(0).json().toObject().value(u"subject"_s).toString(), u"الرياضيات"_s);
        QCOMPARE(requests.at(1).json().toObject().value(u"subject"_s).toString(), u"العلوم"_s);
    }

    // A long time without the server keeps the newest ones only.
    void keepsAtMostTheCap() {
        ApiFixture fixture;
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
        // Parentheses make kMaxEntries + 5 copies of 503. That covers one attempt for each of the
        // kMaxEntries + 2 reports, so no default 201 delivers anything.
        ScriptedServer script{std::deque<int>(ViolationOutbox::kMaxEntries + 5, 503)};
        script.install(*fixture.server);
        ViolationOutbox outbox(*fixture.api, fixture.storage, quick(1h));
        for (int i = 0; i < ViolationOutbox::kMaxEntries + 2; ++i)
            awaitTask(outbox.report(u"cs-1"_s, QString::number(i)));
        QCOMPARE(outbox.pendingCount(), ViolationOutbox::kMaxEntries);
        const QJsonArray kept = stored(fixture.keychain, u"u1"_s);
        QCOMPARE(kept.size(), ViolationOutbox::kMaxEntries);
        // Subjects run from "0" to kMaxEntries + 1. Two are over the cap, so "0" and "1" are gone
        // and "2" is now the oldest.
        QCOMPARE(kept.first().toObject().value(u"subject"_s).toString(), u"2"_s);
        QCOMPARE(kept.last().toObject().value(u"subject"_s).toString(),
                 QString::number(ViolationOutbox::kMaxEntries + 1));
    }

    // Another user's violations stay stored and are sent only with that user's own session.
    void sentOnlyWithItsOwnUsersSession() {
        ApiFixture fixture;
        ScriptedServer script;
        script.install(*fixture.server);
        // The second entry has a number as its id where a string is expected, so loading must
        // discard it and still keep the first.
        const QJsonArray pending{QJsonObject{{u"id"_s, u"v-1"_s}, {u"subject"_s, u"الرياضيات"_s}},
                                 QJsonObject{{u"id"_s, 7}, {u"subject"_s, u"بلا معرّف صالح"_s}}};
        fixture.keychain.values.insert(keyOf(u"u1"_s),
                                       QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact)));
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u2"_s));
        ViolationOutbox outbox(*fixture.api, fixture.storage, quick());
        // The expected result here is that nothing is sent, which leaves no request to wait for;
        // this signal marks the end of the outbox's work instead.
        QSignalSpy settled(&outbox, &ViolationOutbox::settled);

        outbox.setUser(u"u2"_s);
        QTRY_VERIFY(!settled.isEmpty());
        QCOMPARE(outbox.pendingCount(), 0);
        // Even told u1 is signed in while the stored session is u2's, nothing goes out with u2's token.
        settled.clear();
        outbox.setUser(u"u1"_s);
        QTRY_VERIFY(!settled.isEmpty());
        QCOMPARE(outbox.pendingCount(), 1); // the malformed entry is dropped
        QCOMPARE(fixture.server->count("POST", kPath), 0);
        QVERIFY(fixture.keychain.values.contains(keyOf(u"u1"_s)));

        // u1 signs in.
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
        // The outbox already has u1 as its user. Going through "no user" first makes the next call
        // a new sign-in.
        outbox.setUser(std::nullopt);
        outbox.setUser(u"u1"_s);
        QTRY_COMPARE(fixture.server->count("POST", kPath), 1);
        QCOMPARE(fixture.server->requestsTo("POST", kPath).first().headers.value("authorization"),
                 QByteArray("Bearer token-u1"));
        QTRY_VERIFY(!fixture.keychain.values.contains(keyOf(u"u1"_s)));
    }

    // A violation reported while the kept ones are still being read joins them instead of replacing them.
    void reportDuringLoadKeepsTheStoredOnes() {
        ApiFixture fixture;
        fixture.keychain.values.insert(u"auth_session_v1"_s, sessionOf(u"u1"_s));
        fixture.keychain.values.insert(
            keyOf(u"u1"_s),
            QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{u"id"_s, u"old"_s}, {u"subject"_s, u"قديم"_s}}})
                                  .toJson(QJsonDocument::Compact)));
        ScriptedServer script{{503, 503}};
        script.install(*fixture.server);
        ViolationOutbox outbox(*fixture.api, fixture.storage, quick(1h));
        // Not awaited, so the report below starts while the stored list may still be loading.
        outbox.setUser(u"u1"_s);
        awaitTask(outbox.report(std::nullopt, u"جديد"_s));
        QCOMPARE(outbox.pendingCount(), 2);
        const QJsonArray kept = stored(fixture.keychain, u"u1"_s);
        QCOMPARE(kept.size(), 2);
        // The stored violation stays ahead of the new one, which keeps the oldest-first order for
        // sending.
        QCOMPARE(kept.at(0).toObject().value(u"subject"_s).toString(), u"قديم"_s);
        QCOMPARE(kept.at(1).toObject().value(u"subject"_s).toString(), u"جديد"_s);
    }
};

QTEST_GUILESS_MAIN(TestViolationOutbox)
#include "tst_violation_outbox.moc"
