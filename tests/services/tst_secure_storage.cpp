/*
 * Drives the secure storage service over an engine's method channel into a fake keychain, and
 * checks both what the service answers and what text is left in the fake. Every test gets a new
 * engine, fake and service, seeds or inspects the fake's map directly, and can slow down or fail
 * single operations. The session is one JSON text under one key, where "{}" means signed out and a
 * missing entry means nothing was ever recorded. Operations queue behind one another in call
 * order, so tests about overlap start several tasks before awaiting the first.
 */
#include "core/services/secure_storage_service.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_secure_storage.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSession = QString::fromLatin1(SecureStorageService::kSessionKey);

// Parses the raw text without going through the service, so a test sees what was really written. A
// missing entry, broken text and "{}" all give an empty object here; tests that must tell them
// apart compare the text itself.
QJsonObject stored(const FakeSecureStorage& fake) {
    return QJsonDocument::fromJson(fake.values.value(kSession).toUtf8()).object();
}

// Seeds the session in its older form, five separate entries. The tokens and the role are fixed;
// callers vary the user id, where an empty one makes the set incomplete, and the supervisor flag,
// where "1" reads as true.
void putLegacy(FakeSecureStorage& fake, const QString& userId, const QString& supervisor) {
    fake.values.insert(QStringLiteral("auth_token"), QStringLiteral("a1"));
    fake.values.insert(QStringLiteral("refresh_token"), QStringLiteral("r1"));
    fake.values.insert(QStringLiteral("user_role"), QStringLiteral("teacher"));
    fake.values.insert(QStringLiteral("user_id"), userId);
    fake.values.insert(QStringLiteral("is_supervisor"), supervisor);
}

// Runs the task to its end and hands back the exception it threw, or null when it succeeded; the
// task's own result is dropped. Callers rethrow the pointer inside QVERIFY_THROWS_EXCEPTION to
// check its type. The task is taken by value, so one held in a variable has to be moved in.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestSecureStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<FakeSecureStorage> _fake;
    // Last of the three members, so it is destroyed before the fake and the engine it talks
    // through.
    std::unique_ptr<SecureStorageService> _storage;

private Q_SLOTS:
    void init() {
        _engine = makeTestEngine();
        // The fake is attached to the engine before the service exists, so no call can run without
        // an answering side.
        _fake = std::make_unique<FakeSecureStorage>(*_engine);
        _storage =
            std::make_unique<SecureStorageService>(_engine->methodChannel(QStringLiteral("quorvane/secure_storage")));
    }
    void cleanup() {
        // Reverse of the order in init: the service and the fake both depend on the engine, which
        // therefore goes last.
        _storage.reset();
        _fake.reset();
        _engine.reset();
    }

    void freshMachineReadsEmptyAndWritesNothing() {
        QCOMPARE(awaitTask(_storage->readSession()), QJsonObject{});
        // Not even "{}" may be written by a plain read. That record stops the migration of legacy
        // keys, so writing it here would shut out entries that are still to be migrated.
        QVERIFY(_fake->values.isEmpty());
        QCOMPARE(awaitTask(_storage->authToken()), std::nullopt);
    }

    void saveWritesTheRecordInItsOrderAndDropsLegacyKeys() {
        // The legacy entries carry user "u0" and the saved session "u1", so a value taken over
        // from the old entries would show up in the text compared below.
        putLegacy(*_fake, QStringLiteral("u0"), QStringLiteral("0"));
        awaitTask(_storage->saveSession(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("parent"),
                                        QStringLiteral("u1"), false));
        // The text is compared because a parsed object would hide the order. QJsonObject keeps its
        // keys sorted, which would put isSupervisor second, while the stored record has it last.
        QCOMPARE(_fake->values.value(kSession),
                 QStringLiteral(
                     R"({"accessToken":"a","refreshToken":"r","role":"parent","userId":"u1","isSupervisor":false})"));
        // Comparing the whole key list shows that all five legacy entries are gone and that
        // nothing else was added.
        QCOMPARE(_fake->values.keys(), QStringList{kSession});
        QCOMPARE(awaitTask(_storage->authToken()), QStringLiteral("a"));
        QCOMPARE(awaitTask(_storage->refreshToken()), QStringLiteral("r"));
    }

    void incompleteSessionWritesNothing_data() {
        QTest::addColumn<QStringList>("values");
        // Each row blanks one of the four texts, in the order of saveSession's first four
        // arguments, so the refusal can only be due to that one.
        QTest::newRow("access") << QStringList{{}, QStringLiteral("r"), QStringLiteral("parent"), QStringLiteral("u")};
        QTest::newRow("refresh") << QStringList{QStringLiteral("a"), {}, QStringLiteral("parent"), QStringLiteral("u")};
        QTest::newRow("role") << QStringList{QStringLiteral("a"), QStringLiteral("r"), {}, QStringLiteral("u")};
        QTest::newRow("user") << QStringList{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("parent"), {}};
    }
    void incompleteSessionWritesNothing() {
        QFETCH(QStringList, values);
        // The refusal has to arrive through the task: saveSession is called before failureOf
        // enters its try block, so an exception thrown directly by the call would escape it.
        auto error = failureOf(_storage->saveSession(values[0], values[1], values[2], values[3], false));
        QVERIFY_THROWS_EXCEPTION(SessionArgumentError, std::rethrow_exception(error));
        QVERIFY(_fake->values.isEmpty());
    }

    void legacyKeysMigrateOnce() {
        putLegacy(*_fake, QStringLiteral("u7"), QStringLiteral("1"));
        // The read itself does the migration: it builds one record from the five entries, stores
        // it, deletes the entries and returns what it stored.
        const QJsonObject record = awaitTask(_storage->readSession());
        QCOMPARE(record.value(QStringLiteral("userId")).toString(), QStringLiteral("u7"));
        QCOMPARE(record.value(QStringLiteral("isSupervisor")), QJsonValue(true));
        QCOMPARE(stored(*_fake), record);
        QCOMPARE(_fake->values.keys(), QStringList{kSession});
    }

    void incompleteLegacyKeysStay() {
        // The empty user id is enough to stop the migration, although the other four entries are
        // filled.
        putLegacy(*_fake, QString(), QStringLiteral("1"));
        QCOMPARE(awaitTask(_storage->readSession()), QJsonObject{});
        // All five entries stay, the empty one included, and no record is written in their place,
        // so nothing of the old session is lost.
        QCOMPARE(_fake->values.size(), 5);
        QVERIFY(!_fake->values.contains(kSession));
    }

    void legacyKeysIgnoredAfterSignOut() {
        // Signing out stores "{}" instead of removing the entry. The legacy entries are added only
        // afterwards, so it is the presence of that record, not a deletion, that keeps "u7" from
        // being signed in again.
        awaitTask(_storage->clearSession());
        putLegacy(*_fake, QStringLiteral("u7"), QStringLiteral("1"));
        QCOMPARE(awaitTask(_storage->readSession()), QJsonObject{});
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
    }

    void undeletableLegacyKeyDoesNotStopMigration() {
        putLegacy(*_fake, QStringLiteral("u7"), QStringLiteral("0"));
        // One refused delete neither fails the read nor keeps is_supervisor from being deleted.
        // The left-over refresh_token does no harm to later reads, since a stored record takes
        // precedence over legacy entries.
        _fake->failNext(QStringLiteral("delete"), QStringLiteral("refresh_token"));
        QCOMPARE(awaitTask(_storage->readSession()).value(QStringLiteral("userId")).toString(), QStringLiteral("u7"));
        QVERIFY(_fake->values.contains(QStringLiteral("refresh_token")));
        QVERIFY(!_fake->values.contains(QStringLiteral("is_supervisor")));
    }

    // A record this build cannot decode fails the read that finds it and is replaced by the signed-out record;
    // a keychain that cannot be read, or written, leaves it as it is.
    void malformedRecordIsReplacedBySignedOut_data() {
        QTest::addColumn<QString>("text");
        // The first text does not parse at all; the other two are valid JSON whose top level is
        // not an object, which counts as malformed just the same.
        QTest::newRow("not json") << QStringLiteral("{oops");
        QTest::newRow("array") << QStringLiteral("[1,2]");
        QTest::newRow("string") << QStringLiteral("\"x\"");
    }
    void malformedRecordIsReplacedBySignedOut() {
        QFETCH(QString, text);
        _fake->values.insert(kSession, text);
        // With the read refused, nothing is known about the record, so the caller gets the
        // platform error and the text has to stay.
        _fake->failNext(QStringLiteral("read"), kSession);
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException, std::rethrow_exception(failureOf(_storage->readSession())));
        // Now the read succeeds and the replacing write fails. The caller still gets the format
        // error, not the write's error, and the bad text stays for the next read to find.
        _fake->failNext(QStringLiteral("write"), kSession);
        QVERIFY_THROWS_EXCEPTION(SessionFormatError, std::rethrow_exception(failureOf(_storage->readSession())));
        QCOMPARE(_fake->values.value(kSession), text);

        const quint64 before = _storage->sessionEpoch();
        // Any read of the session can be the one that finds the bad record; here authToken does,
        // and this time the replacement goes through.
        QVERIFY_THROWS_EXCEPTION(SessionFormatError, std::rethrow_exception(failureOf(_storage->authToken())));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
        // Replacing the record ends the session, so the epoch must move on; work tied to the
        // former epoch can then tell that it is out of date.
        QVERIFY(_storage->sessionEpoch() > before);
        QCOMPARE(awaitTask(_storage->readSession()), QJsonObject{});
    }

    // Sign-ins and sign-outs begin a new session; a renewal stays in the same one. Clearing "the session of an
    // epoch" does nothing once another one has begun.
    void sessionsAreToldApart() {
        const quint64 start = _storage->sessionEpoch();
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("parent"),
                                        QStringLiteral("u"), false));
        const StoredSession first = awaitTask(_storage->currentSession());
        // Only growth is checked, not a step of one: callers may compare epochs but not count
        // sessions with them.
        QVERIFY(first.epoch > start);
        QCOMPARE(_storage->signInEpoch(), first.epoch);
        QCOMPARE(first.accessToken(), QStringLiteral("a1"));
        QVERIFY(awaitTask(_storage->refreshSession(QStringLiteral("a2"), QStringLiteral("r1"), QStringLiteral("r2"))));
        // The tokens went from a1/r1 to a2/r2, yet the epoch is unchanged, so work begun before
        // the renewal still belongs to the current session.
        QCOMPARE(awaitTask(_storage->currentSession()).epoch, first.epoch);

        awaitTask(_storage->clearSession());
        awaitTask(_storage->saveSession(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("parent"),
                                        QStringLiteral("v"), false));
        // first.epoch belongs to user "u", but "v" has signed in since. The call answers false and
        // leaves "b1" in place; with the current epoch, the same call clears the record.
        QVERIFY(!awaitTask(_storage->clearSessionOf(first.epoch)));
        QCOMPARE(stored(*_fake).value(QStringLiteral("accessToken")).toString(), QStringLiteral("b1"));
        QVERIFY(awaitTask(_storage->clearSessionOf(_storage->sessionEpoch())));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
    }

    void refreshComparesBeforeWriting() {
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("teacher"),
                                        QStringLiteral("u"), true));
        // The store holds "r1", so a renewal that names "stale" is turned down with false, not
        // with an exception, and the record keeps "a1".
        QVERIFY(
            !awaitTask(_storage->refreshSession(QStringLiteral("a2"), QStringLiteral("stale"), QStringLiteral("r2"))));
        QCOMPARE(stored(*_fake).value(QStringLiteral("accessToken")).toString(), QStringLiteral("a1"));

        QVERIFY(awaitTask(_storage->refreshSession(QStringLiteral("a2"), QStringLiteral("r1"), QStringLiteral("r2"))));
        const QJsonObject record = stored(*_fake);
        QCOMPARE(record.value(QStringLiteral("accessToken")).toString(), QStringLiteral("a2"));
        QCOMPARE(record.value(QStringLiteral("refreshToken")).toString(), QStringLiteral("r2"));
        // refreshSession is given tokens only; the supervisor flag and the role must be carried
        // over from the record it replaces.
        QCOMPARE(record.value(QStringLiteral("isSupervisor")), QJsonValue(true));
        QCOMPARE(record.value(QStringLiteral("role")).toString(), QStringLiteral("teacher"));
    }

    void emptyTokenPairIsRefused() {
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("parent"),
                                        QStringLiteral("u"), false));
        const QString before = _fake->values.value(kSession);
        // "r1" matches the stored token, so the refusal comes from the empty access token alone
        // and not from the comparison.
        QVERIFY_THROWS_EXCEPTION(SessionArgumentError, std::rethrow_exception(failureOf(_storage->refreshSession(
                                                           QString(), QStringLiteral("r1"), QStringLiteral("r2")))));
        QCOMPARE(_fake->values.value(kSession), before);
    }

    // Two renewals that started from the same refresh token: only the first one stores its pair.
    void queuedRenewalsAreSerialised() {
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("parent"),
                                        QStringLiteral("u"), false));
        // The delay is set after the sign-in, so it slows only the renewals and keeps the first
        // one under way when the second is called.
        _fake->setDelay(5ms);
        auto first = _storage->refreshSession(QStringLiteral("a2"), QStringLiteral("r1"), QStringLiteral("r2"));
        auto second = _storage->refreshSession(QStringLiteral("a3"), QStringLiteral("r1"), QStringLiteral("r3"));
        QVERIFY(awaitTask(std::move(first)));
        // The first renewal has replaced "r1" with "r2" by the time the second compares, so "r1"
        // no longer matches and a3/r3 are never stored.
        QVERIFY(!awaitTask(std::move(second)));
        QCOMPARE(stored(*_fake).value(QStringLiteral("refreshToken")).toString(), QStringLiteral("r2"));
    }

    // A renewal queued behind a sign-out finds "{}" and writes nothing.
    void renewalAfterSignOutWritesNothing() {
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("parent"),
                                        QStringLiteral("u"), false));
        _fake->setDelay(5ms);
        // The three calls are made without awaiting, which fixes their order in the queue. Both
        // later ones name "r1", which was right when they were called but is gone once the
        // sign-out has run.
        auto signOut = _storage->clearSession();
        auto renewal = _storage->refreshSession(QStringLiteral("a2"), QStringLiteral("r1"), QStringLiteral("r2"));
        auto invalidation = _storage->invalidateSession(QStringLiteral("r1"));
        awaitTask(std::move(signOut));
        QVERIFY(!awaitTask(std::move(renewal)));
        QVERIFY(!awaitTask(std::move(invalidation)));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
    }

    void invalidateEmptiesOnlyTheSameSession() {
        awaitTask(_storage->saveSession(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("parent"),
                                        QStringLiteral("u"), false));
        // The answer tells whether the record was emptied: a token other than the stored "r1"
        // changes nothing and gives false.
        QVERIFY(!awaitTask(_storage->invalidateSession(QStringLiteral("other"))));
        QVERIFY(awaitTask(_storage->invalidateSession(QStringLiteral("r1"))));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
    }

    // A failing operation reaches its caller only; the queue goes on with the next one.
    void failureDoesNotStallTheQueue() {
        _fake->failNext(QStringLiteral("write"), kSession, 1, QStringLiteral("access-denied"));
        // Both operations are started before either is awaited, so clearSession is already waiting
        // when the write of saveSession fails.
        auto failing = _storage->saveSession(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("parent"),
                                             QStringLiteral("u"), false);
        auto next = _storage->clearSession();
        const auto error = failureOf(std::move(failing));
        try {
            std::rethrow_exception(error);
        } catch (const engine::PlatformException& e) {
            // The platform's error code must reach the caller unchanged.
            QCOMPARE(e.code(), QStringLiteral("access-denied"));
        }
        awaitTask(std::move(next));
        QCOMPARE(_fake->values.value(kSession), QStringLiteral("{}"));
    }

    void violationMarks_data() {
        QTest::addColumn<QString>("storedValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << QStringLiteral("1") << true;
        QTest::newRow("true") << QStringLiteral("true") << false;
        // QString() is null, not merely empty, so the test below seeds nothing for this row: it
        // covers the missing entry.
        QTest::newRow("empty") << QString() << false;
    }
    void violationMarks() {
        QFETCH(QString, storedValue);
        QFETCH(bool, expected);
        if (!storedValue.isNull())
            _fake->values.insert(QStringLiteral("assessment_violation_x9"), storedValue);
        // Only the exact text "1" counts as a mark; "true" does not.
        QCOMPARE(awaitTask(_storage->hasAssessmentViolation(QStringLiteral("x9"))), expected);
        // Marking overwrites whatever was there, so the "true" row reads as marked afterwards.
        // Clearing removes the entry itself instead of storing another value.
        awaitTask(_storage->markAssessmentViolation(QStringLiteral("x9")));
        QVERIFY(awaitTask(_storage->hasAssessmentViolation(QStringLiteral("x9"))));
        awaitTask(_storage->clearAssessmentViolation(QStringLiteral("x9")));
        QVERIFY(!_fake->values.contains(QStringLiteral("assessment_violation_x9")));
    }

    void preferredLocaleRoundTrip() {
        // Without a stored choice the answer is nullopt, which a caller can tell from an empty
        // text.
        QCOMPARE(awaitTask(_storage->readPreferredLocale()), std::nullopt);
        awaitTask(_storage->savePreferredLocale(QStringLiteral("fa")));
        QCOMPARE(awaitTask(_storage->readPreferredLocale()), QStringLiteral("fa"));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
