// The real media_room plug-in without its library, or with another version of it: one clear error naming
// the package, never a crash. And the webrtc plug-in, which needs no library: devices and the local preview.
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "engine/platform_exception.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"
#include "host/plugins/media_room/media_room_plugin.h"
#include "host/plugins/media_room/media_url.h"
#include "host/plugins/webrtc/webrtc_plugin.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;

// Runs the media plug-ins on real engines in this process, without a window. The address rules are
// tested as a plain function. Library failures travel from AgoraRtcServiceImpl over the media_room
// channel into the plug-in and come back as an RtcException. Previews go through Devices, which
// sends calls on the webrtc channel and collects the frames from its event stream. The tests build
// their own engines, so what they share is the process environment, which has to be set before a
// plug-in is registered.
class TestMediaLibrary : public QObject {
    Q_OBJECT

    QString joinFailure(const QString& libraryDir) {
        // Returns the message of a join that failed as unavailable and then failed again with the
        // same text. Any other outcome gives an empty string, so a caller's check on the text also
        // fails when a join succeeds or fails in another way. The variable stays set afterwards.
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

    // The webrtc plug-in on an engine of its own, with every preview frame kept by preview id.
    struct Devices {
        engine::Engine engine{engine::Engine::Project{}};
        engine::MethodChannel channel = engine.methodChannel(engine::channels::webrtc);
        engine::EventChannel::Subscription subscription;
        // Frames are appended in arrival order, so last() is the newest. Closing a preview removes
        // nothing here, which lets a test compare the counts before and after.
        std::map<int, QList<QImage>> frames;

        Devices() {
            host::registerWebRtcPlugin(engine.registrarFor(engine::channels::plugins::webrtc),
                                       QCoreApplication::applicationDirPath() + u"/data"_s);
            // Listening starts before a preview can be opened through call(), so the first frames
            // are not missed. The callback captures this, so the object has to stay where it was
            // built.
            subscription = engine.eventChannel(engine::channels::webrtcEvents).listen([this](const QVariant& event) {
                const QVariantMap map = event.toMap();
                if (map.value(u"event"_s) == u"preview"_s)
                    frames[map.value(u"previewId"_s).toInt()] << map.value(u"image"_s).value<QImage>();
            });
        }
        ~Devices() {
            // The callback writes into frames, so it is cut off before the engine stops and the
            // members go.
            subscription.cancel();
            engine.shutdown();
        }
        // Waits for the answer and lets a PlatformException from the plug-in through to the test.
        // An answer that is not a map becomes an empty one.
        QVariantMap call(const QString& method, const QVariantMap& arguments = {}) {
            return awaitTask(channel.invoke(method, arguments)).toMap();
        }
        // Looks the id up without inserting it; at() alone would throw for a preview that has had
        // no frame yet.
        int count(int id) const { return frames.contains(id) ? int(frames.at(id).size()) : 0; }
    };

    // Samples one point in each quadrant, so it works at whatever size the frame was scaled to: a
    // 200x150 frame is read at (50,46), (150,46), (50,112) and (150,112).
    static bool showsPattern(const QImage& frame) {
        if (frame.isNull())
            return false;
        // Adds up the differences of the three channels and allows up to 29: (228,22,40) against
        // (220,30,30) gives 8 + 8 + 10 = 26 and passes.
        const auto near = [](QRgb actual, QColor expected) {
            return qAbs(qRed(actual) - expected.red()) + qAbs(qGreen(actual) - expected.green()) +
                       qAbs(qBlue(actual) - expected.blue()) <
                   30;
        };
        const int w = frame.width();
        const int h = frame.height();
        return near(frame.pixel(w / 4, h * 5 / 16), QColor(220, 30, 30)) &&
               near(frame.pixel(w * 3 / 4, h * 5 / 16), QColor(30, 200, 60)) &&
               near(frame.pixel(w / 4, h * 3 / 4), QColor(30, 60, 220)) &&
               near(frame.pixel(w * 3 / 4, h * 3 / 4), QColor(235, 235, 235));
    }

private Q_SLOTS:
    void initTestCase() {
        // No camera here (or one forced away): the pattern stands in, 320x240 at 30 frames a second.
        qputenv("QUORVANE_MEDIA_PATTERN", "1");
        // The preview test works out its expected sizes from this one, so the two have to change
        // together.
        qputenv("QUORVANE_MEDIA_PATTERN_SIZE", "320x240");
    }

    // The media server address the room client accepts: wss:// always, plain ws:// only to loopback or to the
    // one host named by QUORVANE_MEDIA_PLAIN_HOST.
    void mediaAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("plainHost");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("wss") << "wss://media.example.org"
                             << "" << true;
        QTest::newRow("wss with port and path") << "wss://media.example.org:7443/rtc"
                                                << "" << true;
        QTest::newRow("WSS in capitals") << "WSS://media.example.org"
                                         << "" << true;
        QTest::newRow("ws to 127.0.0.1") << "ws://127.0.0.1:7880"
                                         << "" << true;
        QTest::newRow("ws to 127.9.9.9") << "ws://127.9.9.9:7880"
                                         << "" << true;
        QTest::newRow("ws to localhost") << "ws://LocalHost:7880"
                                         << "" << true;
        QTest::newRow("ws to ::1") << "ws://[::1]:7880"
                                   << "" << true;
        QTest::newRow("ws to the named host") << "ws://192.0.2.1:7880"
                                              << "192.0.2.1" << true;
        QTest::newRow("ws to a named name") << "ws://media.test:7880"
                                            << "Media.Test" << true;
        QTest::newRow("ws beyond loopback") << "ws://192.0.2.1:7880"
                                            << "" << false;
        QTest::newRow("ws to another host than named") << "ws://192.0.2.2:7880"
                                                       << "192.0.2.1" << false;
        QTest::newRow("ws to a name") << "ws://media.example.org"
                                      << "" << false;
        // A check that looked only at the start of the host would let this row and the next one
        // through.
        QTest::newRow("ws to a lookalike of loopback") << "ws://127.0.0.1.example.org"
                                                       << "" << false;
        QTest::newRow("ws to a loopback-looking name") << "ws://localhost.example.org"
                                                       << "" << false;
        QTest::newRow("https") << "https://media.example.org"
                               << "" << false;
        QTest::newRow("http to loopback") << "http://127.0.0.1:7880"
                                          << "" << false;
        // QUrl reads this as a relative path, so it has neither a scheme nor a host.
        QTest::newRow("no scheme") << "media.example.org"
                                   << "" << false;
        QTest::newRow("no host") << "wss://"
                                 << "" << false;
        QTest::newRow("not a URL") << "wss://exa mple.org"
                                   << "" << false;
        // The scheme is in order; at 6 + 3000 + 4 = 3010 characters, the length is what this row
        // is about.
        QTest::newRow("far too long") << QStringLiteral("wss://") + QString(3000, u'a') + QStringLiteral(".org") << ""
                                      << false;
    }
    void mediaAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, plainHost);
        QFETCH(bool, accepted);
        // An empty answer means accepted; any other text is the reason for refusing, printed when
        // the row fails.
        const QString refusal = host::media::mediaUrlRefusal(url, plainHost);
        QVERIFY2(refusal.isEmpty() == accepted, qPrintable(refusal));
    }

    void devicesAreListedAndAnUnknownOneIsRefused() {
        Devices devices;
        const QVariantMap list = devices.call(u"devices"_s);
        for (const QString& kind : {u"cameras"_s, u"microphones"_s, u"speakers"_s}) {
            // A machine without devices may give empty lists, but a missing key is an invalid
            // QVariant and fails the conversion.
            QVERIFY2(list.value(kind).canConvert<QVariantList>(), qPrintable(kind));
            // An empty id is how selectDevices is told to use the system default, so a listed
            // device may not have one.
            for (const QVariant& device : list.value(kind).toList())
                QVERIFY(!device.toMap().value(u"id"_s).toString().isEmpty());
        }
        QString code;
        try {
            // The empty microphone id is valid, so the refusal has to come from the camera. If the
            // call succeeded, code would stay empty and the comparison below would fail.
            devices.call(u"selectDevices"_s, {{u"microphone"_s, u""_s}, {u"camera"_s, u"no-such-camera"_s}});
        } catch (const engine::PlatformException& e) {
            code = e.code();
        }
        QCOMPARE(code, u"not-found"_s);
        // The system defaults are always a valid choice.
        devices.call(u"selectDevices"_s, {{u"camera"_s, u""_s}, {u"microphone"_s, u""_s}, {u"speaker"_s, u""_s}});
    }

    void previewsShowThePatternFittedUntilClosed() {
        Devices devices;
        const QVariantMap wide = devices.call(u"openPreview"_s, {{u"width"_s, 200}, {u"height"_s, 400}});
        QVERIFY(wide.value(u"pattern"_s).toBool());
        const int wideId = wide.value(u"previewId"_s).toInt();
        const int smallId =
            devices.call(u"openPreview"_s, {{u"width"_s, 80}, {u"height"_s, 60}}).value(u"previewId"_s).toInt();
        QTRY_VERIFY(devices.count(wideId) >= 2 && devices.count(smallId) >= 2);
        // Fitted without cropping: 320x240 into 200x400 is 200x150; into 80x60 it is 80x60.
        QCOMPARE(devices.frames[wideId].last().size(), QSize(200, 150));
        QCOMPARE(devices.frames[smallId].last().size(), QSize(80, 60));
        QVERIFY(showsPattern(devices.frames[wideId].last()));
        QVERIFY(showsPattern(devices.frames[smallId].last()));

        // A resized preview gets frames of the new size; a closed one gets none while the other goes on.
        devices.call(u"resizePreview"_s, {{u"previewId"_s, smallId}, {u"width"_s, 1000}, {u"height"_s, 1000}});
        // Frames of the old size may still arrive first, hence the retry. Fitting alone would give
        // 1000x750 here.
        QTRY_COMPARE(devices.frames[smallId].last().size(), QSize(320, 240)); // never scaled up
        devices.call(u"closePreview"_s, {{u"previewId"_s, smallId}});
        const int closedCount = devices.count(smallId);
        const int wideCount = devices.count(wideId);
        // Three more frames of the open preview give the closed one time to show itself, about a
        // tenth of a second at 30 frames a second. Compared at once, the counts could agree even
        // if it were still running.
        QTRY_VERIFY(devices.count(wideId) >= wideCount + 3);
        QCOMPARE(devices.count(smallId), closedCount);
        devices.call(u"closePreview"_s, {{u"previewId"_s, wideId}});
    }

    void aMissingLibraryNamesThePackage() {
        QTemporaryDir empty;
        const QString message = joinFailure(empty.path());
        QVERIFY2(message.contains(u"@livekit/rtc-ffi-bindings-linux-x64-gnu 0.12.73"_s), qPrintable(message));
    }

    void anotherVersionNamesBoth() {
        QTemporaryDir dir;
        QFile library(dir.filePath(u"rtc-node.linux-x64-gnu.node"_s));
        QVERIFY(library.open(QIODevice::WriteOnly));
        // The file exists but cannot be loaded as a library, so the version found can come only
        // from the manifest written next.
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
