// The real keychain plug-in against a real Secret Service started by with_secret_service.sh.

#include "core/services/secure_storage_service.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QTest>

// Each slot runs on its own engine, plug-in and service, but the Secret Service behind them is the
// real one, so a value a slot leaves there can outlive its engine.
class TestKeychain : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Engine> _engine;
    // Declared after the engine its channel comes from, so default destruction also takes the
    // service down first.
    std::unique_ptr<SecureStorageService> _storage;

private Q_SLOTS:
    void init() {
        _engine = std::make_unique<engine::Engine>(engine::Engine::Project{});
        // The plug-in is registered before the service is made, so the first call of a test
        // already finds a handler.
        host::registerSecureStoragePlugin(_engine->registrarFor(engine::channels::plugins::secureStorage));
        _storage = std::make_unique<SecureStorageService>(_engine->methodChannel(engine::channels::secureStorage));
    }
    void cleanup() {
        _storage.reset();
        _engine.reset();
    }

    void sessionRoundTripThroughTheKeychain() {
        awaitTask(_storage->saveSession(QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                        QStringLiteral("teacher"), QStringLiteral("u-42"), true));
        const QJsonObject record = awaitTask(_storage->readSession());
        QCOMPARE(record.value(QStringLiteral("userId")).toString(), QStringLiteral("u-42"));
        QCOMPARE(record.value(QStringLiteral("isSupervisor")), QJsonValue(true));

        // The second argument names the refresh token expected in the store; "refresh-1" matches,
        // so the new pair is written and the answer is true.
        QVERIFY(awaitTask(_storage->refreshSession(QStringLiteral("access-2"), QStringLiteral("refresh-1"),
                                                   QStringLiteral("refresh-2"))));
        QCOMPARE(awaitTask(_storage->authToken()), QStringLiteral("access-2"));

        awaitTask(_storage->clearSession());
        QCOMPARE(awaitTask(_storage->readSession()), QJsonObject{});
    }

    void missingKeysReadAsAbsent() {
        QCOMPARE(awaitTask(_storage->hasAssessmentViolation(QStringLiteral("never-marked"))), false);
        // Clearing a mark that was never set must end without an exception, which would otherwise
        // come out of awaitTask.
        awaitTask(_storage->clearAssessmentViolation(QStringLiteral("never-marked")));
        awaitTask(_storage->markAssessmentViolation(QStringLiteral("e1")));
        QVERIFY(awaitTask(_storage->hasAssessmentViolation(QStringLiteral("e1"))));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
