/*
 * Answers secure-storage calls from a map in memory and keeps a text log of them. The constructor
 * hooks _handle onto the engine's channel, and each call then passes the delay, the unavailable
 * switch and the queued failures before it reaches the map. Tests steer those stages through the
 * setters and failNext, and read the outcome from values and log. writtenTokens works from the log
 * alone, so it depends on the exact form of the write entries.
 */
#include "tests/support/fake_secure_storage.h"

#include "engine/channel_names.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

FakeSecureStorage::FakeSecureStorage(engine::Engine& engine) {
    engine.registrarFor(engine::channels::plugins::secureStorage)
        .setMethodHandler(engine::channels::secureStorage, [this](QString method, QVariant arguments) {
            // The handler keeps a bare this, so the fake must stay alive and in place while the
            // engine can still deliver calls.
            return _handle(std::move(method), std::move(arguments));
        });
}

void FakeSecureStorage::failNext(const QString& method, const QString& key, int times, const QString& code) {
    _failures.append({method, key, times, code});
}

QCoro::Task<QVariant> FakeSecureStorage::_handle(QString method, QVariant arguments) {
    const QVariantMap args = arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (_delay.count() > 0)
        co_await QCoro::sleepFor(_delay);
    // Thrown ahead of the loop below, so calls refused here use up no queued failure.
    if (_unavailable)
        throw engine::PlatformException(QStringLiteral("unavailable"), QStringLiteral("keychain unavailable"));
    for (auto it = _failures.begin(); it != _failures.end(); ++it) {
        if ((it->method.isEmpty() || it->method == method) && (it->key.isEmpty() || it->key == key)) {
            // Copied out first, because erase leaves the iterator invalid and the throw still
            // needs the code.
            const QString code = it->code;
            // With times = 2 the first match leaves 1 and the second reaches 0 and drops the
            // entry.
            if (--it->times <= 0)
                _failures.erase(it);
            log << QStringLiteral("failed %1:%2").arg(method, key);
            throw engine::PlatformException(code, QStringLiteral("keychain failed on cue"));
        }
    }
    if (method == QLatin1String("read")) {
        log << QStringLiteral("read:") + key;
        // A missing key gives an invalid QVariant, while a stored empty string comes back as a
        // string.
        co_return values.contains(key) ? QVariant(values.value(key)) : QVariant();
    }
    if (method == QLatin1String("write")) {
        const QString value = args.value(QStringLiteral("value")).toString();
        log << QStringLiteral("write:%1=%2").arg(key, value);
        values.insert(key, value);
        co_return QVariant();
    }
    if (method == QLatin1String("delete")) {
        log << QStringLiteral("delete:") + key;
        values.remove(key);
        co_return QVariant();
    }
    throw engine::MissingPluginException(engine::channels::secureStorage, method);
}

QStringList FakeSecureStorage::writtenTokens() const {
    const QString prefix = QStringLiteral("write:auth_session_v1=");
    QStringList tokens;
    for (const QString& entry : log) {
        if (!entry.startsWith(prefix))
            continue;
        const QJsonObject record = QJsonDocument::fromJson(entry.mid(prefix.size()).toUtf8()).object();
        for (const char* key : {"accessToken", "refreshToken"}) {
            const QString token = record.value(QLatin1String(key)).toString();
            // Tokens from overwritten records stay in the list, each listed once.
            if (!token.isEmpty() && !tokens.contains(token))
                tokens << token;
        }
    }
    return tokens;
}
