#pragma once

#include "engine/engine.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

// An in-memory stand-in for the keychain plug-in, answering on the secure-storage channel of an engine.
// It can fail or delay on cue, and logs every call as "read:key", "write:key=value" or "delete:key".
class FakeSecureStorage {
public:
    explicit FakeSecureStorage(engine::Engine& engine);

    QMap<QString, QString> values;
    QStringList log;

    // Every access and refresh token written to the session record so far: what must never reach a log.
    QStringList writtenTokens() const;

    // The next `times` calls of `method` ("read", "write", "delete"; empty for any) on `key` (empty for any)
    // fail with a PlatformException of `code`.
    void failNext(const QString& method, const QString& key = {}, int times = 1,
                  const QString& code = QStringLiteral("unavailable"));
    // Every call fails until cleared.
    void setUnavailable(bool unavailable) { _unavailable = unavailable; }
    // Every call answers only after this long.
    void setDelay(std::chrono::milliseconds delay) { _delay = delay; }

private:
    struct Failure {
        QString method;
        QString key;
        int times;
        QString code;
    };
    QCoro::Task<QVariant> _handle(QString method, QVariant arguments);

    QList<Failure> _failures;
    bool _unavailable = false;
    std::chrono::milliseconds _delay{0};
};

// An engine with nothing registered, for tests that register their own plug-ins.
inline std::unique_ptr<engine::Engine> makeTestEngine() {
    return std::make_unique<engine::Engine>(engine::Engine::Project{});
}
