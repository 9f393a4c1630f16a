// The real media_room plug-in without its library, or with another version of it: one clear error naming
// the package, never a crash.
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"
#include "host/plugins/media_room/media_room_plugin.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMediaLibrary : public QObject {
    Q_OBJECT

    QString joinFailure(const QString& libraryDir) {
        qputenv("QUORVANE_LIVEKIT_DIR", libraryDir.toUtf8());
        engine::Engine engine{engine::Engine::Project{}};
        host::registerMediaRoomPlugin(engine.registrarFor(engine::channels::plugins::mediaRoom),
                                      QCoreApplication::applicationDirPath() + u"/data"_s);
        AgoraRtcServiceImpl rtc(engine.methodChannel(engine::channels::mediaRoom),
                                engine.eventChannel(engine::channels::mediaRoomEvents));
        awaitTask(rtc.initialize(u"ws://192.0.2.1:7880"_s));
        QString message;
        try {
            awaitTask(rtc.joinChannel(u"tok"_s));
        } catch (const RtcException& e) {
            if (e.kind() == RtcException::Kind::unavailable)
                message = e.message();
        }
        // A second call fails the same way, without trying again.
        try {
            awaitTask(rtc.joinChannel(u"tok"_s));
            message.clear();
        } catch (const RtcException& e) {
            if (e.message() != message)
                message.clear();
        }
        engine.shutdown();
        return message;
    }

private Q_SLOTS:
    void aMissingLibraryNamesThePackage() {
        QTemporaryDir empty;
        const QString message = joinFailure(empty.path());
        QVERIFY2(message.contains(u"@livekit/rtc-ffi-bindings-linux-x64-gnu 0.12.73"_s), qPrintable(message));
    }

    void anotherVersionNamesBoth() {
        QTemporaryDir dir;
        QFile library(dir.filePath(u"rtc-node.linux-x64-gnu.node"_s));
        QVERIFY(library.open(QIODevice::WriteOnly));
        library.write("not a library");
        library.close();
        QFile manifest(dir.filePath(u"package.json"_s));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"name": "@livekit/rtc-ffi-bindings-linux-x64-gnu", "version": "0.12.80"})");
        manifest.close();
        const QString message = joinFailure(dir.path());
        QVERIFY2(message.contains(u"0.12.80"_s) && message.contains(u"0.12.73"_s), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestMediaLibrary)
#include "tst_media_library.moc"
