#pragma once

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"
#include "host/plugins/media_room/media_room_plugin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Room tokens as the platform issues them: HS256 JWTs signed with the stand-ins' shared demo key pair.
// `admin`: a server token for the media server's API on that room (roomAdmin), as the platform holds.
inline QString roomToken(const QString& identity, const QString& room, bool canPublish = true, bool admin = false) {
    const QByteArray key = qEnvironmentVariable("QUORVANE_MEDIA_API_KEY", QStringLiteral("quorvane-demo-key")).toUtf8();
    const QByteArray secret = qEnvironmentVariable("QUORVANE_MEDIA_API_SECRET",
                                                   QStringLiteral("quorvane-demo-secret-for-stand-ins-only-0001"))
                                  .toUtf8();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject video{{QStringLiteral("room"), room},
                      {QStringLiteral("roomJoin"), true},
                      {QStringLiteral("canPublish"), canPublish},
                      {QStringLiteral("canSubscribe"), true}};
    if (admin)
        video.insert(QStringLiteral("roomAdmin"), true);
    // The token is valid from 10 seconds before now, which tolerates a verifier whose clock runs
    // slightly behind, until 600 seconds after. A test that needs longer must ask for a new token.
    QJsonObject claims{{QStringLiteral("iss"), QString::fromUtf8(key)},
                       {QStringLiteral("sub"), identity},
                       {QStringLiteral("nbf"), now - 10},
                       {QStringLiteral("exp"), now + 600},
                       {QStringLiteral("video"), video}};
    // JWT segments use the URL-safe base64 alphabet without padding; a trailing `=` would make the
    // token malformed.
    const auto b64 = [](const QByteArray& data) {
        return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = b64(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded segments joined by a dot, not the raw JSON, so these must
    // be the same bytes that go into the returned token.
    const QByteArray signature =
        b64(QMessageAuthenticationCode::hash(header + '.' + payload, secret, QCryptographicHash::Sha256));
    return QString::fromLatin1(header + '.' + payload + '.' + signature);
}

// The media stand-in (tools/media-standin), started on the test namespace's own address.
class MediaStandin {
public:
    explicit MediaStandin(const QString& host = QStringLiteral("192.0.2.1")) {
        const QString script = qEnvironmentVariable("QUORVANE_MEDIA_STANDIN");
        const QString portFile = _dir.filePath(QStringLiteral("port"));
        _process.setProcessChannelMode(QProcess::ForwardedChannels);
        _process.start(QStringLiteral("node"),
                       {script, QStringLiteral("--host"), host, QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--ice-address"), host, QStringLiteral("--port-file"), portFile});
        // Ends the wait early when the process exits or cannot start, for instance without `node`
        // on the path. On timeout the macro records a failure and returns from the constructor,
        // leaving `url` empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(portFile) || _process.state() == QProcess::NotRunning, 20000);
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly))
            url = QStringLiteral("ws://%1:%2").arg(host, QString::fromLatin1(file.readAll().trimmed()));
    }
    ~MediaStandin() {
        _process.terminate();
        // Asks for a normal exit first and kills after five seconds. `_process` is declared after
        // `_dir`, so it is destroyed before the directory holding the port file is removed.
        if (!_process.waitForFinished(5000))
            _process.kill();
        _process.waitForFinished(2000);
    }
    QString url; // empty when it did not start

private:
    QTemporaryDir _dir;
    QProcess _process;
};

// One room client as the application has it: an engine with the media_room plug-in and the service over it.
struct MediaClient {
    engine::Engine engine{engine::Engine::Project{}};
    std::unique_ptr<AgoraRtcServiceImpl> rtc;
    QList<QList<int>> presence;

    explicit MediaClient(AgoraRtcServiceImpl::Timing timing = {}) {
        host::registerMediaRoomPlugin(engine.registrarFor(engine::channels::plugins::mediaRoom),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
        rtc = std::make_unique<AgoraRtcServiceImpl>(engine.methodChannel(engine::channels::mediaRoom),
                                                    engine.eventChannel(engine::channels::mediaRoomEvents), timing);
        // Capturing `this` works because the struct can be neither copied nor moved: it holds a
        // unique_ptr and declares a destructor. The service is also the context object, so the
        // connection ends with it.
        QObject::connect(rtc.get(), &RtcService::remoteUids, rtc.get(), [this](QList<int> uids) { presence << uids; });
    }
    ~MediaClient() {
        // The service goes before the engine whose channels it was built on.
        rtc.reset();
        engine.shutdown();
    }
    // An empty list means either that no signal has arrived or that the last one carried no uids;
    // check `presence` itself to tell these apart.
    QList<int> lastPresence() const { return presence.isEmpty() ? QList<int>() : presence.last(); }
};
