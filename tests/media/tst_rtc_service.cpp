// AgoraRtcServiceImpl over a scripted media_room channel: what it asks of the plug-in and what it makes of
// the plug-in's events.
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"
#include "tests/support/await_task.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Answers the media_room channel on cue and records the calls; pushes events as the plug-in would.
struct FakeMediaRoom {
    engine::Engine engine{engine::Engine::Project{}};
    QStringList calls;
    // Kept in step with calls: entry i holds the arguments of calls[i].
    QList<QVariantMap> arguments;
    // While set, a connect throws a copy of this; one failure does not use it up.
    std::optional<engine::PlatformException> failConnect;
    // Set while the service listens to the events and empty otherwise. participants() and frame()
    // use it unchecked, so the service has to be listening before they are called.
    std::shared_ptr<engine::EventSink> sink;
    // Watch ids count up from 1 in the order of the calls, so a test knows which id belongs to
    // which view.
    int nextWatch = 1;
    // While set, a connect is answered only when `release` fires, restarted by the test with no interval (a
    // media server that is slow to let us in).
    bool holdConnect = false;
    QTimer release;

    FakeMediaRoom() {
        release.setSingleShot(true);
        auto& registrar = engine.registrarFor(engine::channels::plugins::mediaRoom);
        registrar.setMethodHandler(engine::channels::mediaRoom,
                                   [this](QString method, QVariant args) -> QCoro::Task<QVariant> {
                                       // Recorded before any waiting or failing, so a test can see
                                       // a connect that has not been answered yet.
                                       calls << method;
                                       arguments << args.toMap();
                                       if (method == u"connect"_s && holdConnect) {
                                           // The timer has to run before it is awaited, as
                                           // awaiting an inactive one does not wait. The hour is
                                           // only a bound far beyond a test's length;
                                           // release.start(0) replaces it. Clearing holdConnect
                                           // does not free a connect already waiting here.
                                           release.start(std::chrono::hours(1));
                                           co_await release;
                                       }
                                       if (method == u"connect"_s && failConnect)
                                           throw *failConnect;
                                       if (method == u"watch"_s)
                                           co_return QVariantMap{{u"watchId"_s, nextWatch++}};
                                       co_return QVariant();
                                   });
        registrar.setStreamHandler(
            engine::channels::mediaRoomEvents,
            {[this](std::shared_ptr<engine::EventSink> s) { sink = s; }, [this] { sink.reset(); }});
    }
    // Sends the whole list of those present, as identity strings; turning them into numbers is
    // left to the service.
    void participants(const QStringList& identities) {
        sink->success(QVariantMap{{u"event"_s, u"participants"_s}, {u"identities"_s, identities}});
    }
    // A null image stands for a camera without a picture, as when it is muted.
    void frame(int watchId, const QImage& image) {
        sink->success(QVariantMap{{u"event"_s, u"frame"_s}, {u"watchId"_s, watchId}, {u"image"_s, image}});
    }
    void forget() {
        calls.clear();
        arguments.clear();
    }
    // Searches from the end, so after two connects it gives the arguments of the second. A method
    // that was not called gives an empty map, whose values read as 0, false or an empty string.
    QVariantMap lastArguments(const QString& method) const {
        for (int i = calls.size() - 1; i >= 0; --i)
            if (calls[i] == method)
                return arguments[i];
        return {};
    }
};

QImage solid(QColor colour) {
    QImage image(64, 48, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

} // namespace

// Drives AgoraRtcServiceImpl against FakeMediaRoom, so neither the media library nor a server is
// needed. A test calls the service, reads the resulting requests from the fake's calls, pushes
// participants or frames back as events, and checks the presence lists, views and errors that come
// out. Requests caused by views are polled for with QTRY, because they need not have gone out when
// the call returns. Two tests hold the connect open to check how joins, leaving and the end of the
// service follow each other.
class TestRtcService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMediaRoom> _room;
    std::unique_ptr<AgoraRtcServiceImpl> _rtc;

    AgoraRtcServiceImpl& rtc() { return *_rtc; }
    // The address is never contacted, since the fake answers the connect. That connect stays in
    // the recorded calls until forget().
    void joined() {
        awaitTask(rtc().initialize(u"ws://media.example"_s));
        awaitTask(rtc().joinChannel(u"tok"_s));
    }

private Q_SLOTS:
    // Runs before each test and each data row, so watch ids start at 1 again and no recorded call
    // carries over.
    void init() {
        _room = std::make_unique<FakeMediaRoom>();
        _rtc = std::make_unique<AgoraRtcServiceImpl>(_room->engine.methodChannel(engine::channels::mediaRoom),
                                                     _room->engine.eventChannel(engine::channels::mediaRoomEvents),
                                                     AgoraRtcServiceImpl::Timing{std::chrono::milliseconds(2500)});
    }
    void cleanup() {
        // The service goes first, while the engine behind its channels still exists. A test that
        // has already reset it loses nothing here.
        _rtc.reset();
        _room.reset();
    }

    void joiningNeedsInitialize() {
        try {
            awaitTask(rtc().joinChannel(u"tok"_s));
            QFAIL("joined without an address");
        } catch (const RtcException& e) {
            QCOMPARE(e.kind(), RtcException::Kind::notInitialized);
        }
        QVERIFY(_room->calls.isEmpty());
    }

    void joinConnectsToTheKeptAddressAndPublishesPresence() {
        QSignalSpy presence(&rtc(), &RtcService::remoteUids);
        awaitTask(rtc().initialize(u"ws://one"_s));
        awaitTask(rtc().initialize(u"ws://media.example"_s)); // follows the room once, keeps the last address
        awaitTask(rtc().joinChannel(u"tok"_s));
        const QVariantMap connect = _room->lastArguments(u"connect"_s);
        QCOMPARE(connect.value(u"url"_s).toString(), u"ws://media.example"_s);
        QCOMPARE(connect.value(u"token"_s).toString(), u"tok"_s);
        QCOMPARE(connect.value(u"timeoutMs"_s).toInt(), 2500);
        QCOMPARE(presence.size(), 1);

        // Only plain decimal identities count: the name, the leading space, the plus sign, the
        // fraction and the empty one are dropped, and 12 and 40 keep their order.
        _room->participants({u"12"_s, u"ghost"_s, u"40"_s, u" 7"_s, u"+8"_s, u"1.5"_s, u""_s});
        QCOMPARE(presence.size(), 2); // one list per change, not two listeners
        QCOMPARE(presence.last().first().value<QList<int>>(), (QList<int>{12, 40}));
    }

    void joinFailuresKeepTheirKind_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("refused") << u"refused"_s << int(RtcException::Kind::refused);
        QTest::newRow("unreachable") << u"unreachable"_s << int(RtcException::Kind::unreachable);
        QTest::newRow("timeout") << u"timeout"_s << int(RtcException::Kind::timeout);
        QTest::newRow("library missing") << u"unavailable"_s << int(RtcException::Kind::unavailable);
        QTest::newRow("anything else") << u"failed"_s << int(RtcException::Kind::failed);
    }

    void joinFailuresKeepTheirKind() {
        QFETCH(QString, code);
        QFETCH(int, kind);
        _room->failConnect.emplace(code, u"no"_s);
        awaitTask(rtc().initialize(u"ws://media.example"_s));
        try {
            awaitTask(rtc().joinChannel(u"tok"_s));
            QFAIL("the join did not fail");
        } catch (const RtcException& e) {
            QCOMPARE(int(e.kind()), kind);
        }
        // Still outside a room: switching does nothing.
        awaitTask(rtc().setLocalVideoEnabled(true));
        QVERIFY(!_room->calls.contains(u"setCamera"_s));
    }

    void broadcasterSwitchesMicrophoneThenCamera_data() {
        QTest::addColumn<bool>("may");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("video");
        QTest::newRow("may, both") << true << true << true;
        QTest::newRow("may, video only") << true << false << true;
        QTest::newRow("may not, both asked") << false << true << true;
    }

    void broadcasterSwitchesMicrophoneThenCamera() {
        QFETCH(bool, may);
        QFETCH(bool, audio);
        QFETCH(bool, video);
        joined();
        _room->forget();
        awaitTask(rtc().setBroadcaster(may, audio, video));
        // Both requests go out even when a device is to be off. In the last row may is false, so
        // both are sent with on = false although both were asked for.
        QCOMPARE(_room->calls, (QStringList{u"setMicrophone"_s, u"setCamera"_s}));
        QCOMPARE(_room->lastArguments(u"setMicrophone"_s).value(u"on"_s).toBool(), may && audio);
        QCOMPARE(_room->lastArguments(u"setCamera"_s).value(u"on"_s).toBool(), may && video);
    }

    void viewsExistOnlyForPresentAllowedParticipants() {
        joined();
        _room->participants({u"12"_s, u"40"_s, u"observer"_s});
        QVERIFY(rtc().remoteView(40));
        QVERIFY(!rtc().remoteView(41)); // absent
        // The limit hides views without changing who is present; nullopt lifts it again below.
        awaitTask(rtc().setOnlyVideoFrom(12));
        QVERIFY(rtc().remoteView(12));
        QVERIFY(!rtc().remoteView(40)); // present, but only the teacher's video is shown
        awaitTask(rtc().setOnlyVideoFrom(std::nullopt));
        QVERIFY(rtc().remoteView(40));
    }

    void aViewFollowsItsFramesAndLetsGoWhenDropped() {
        joined();
        _room->participants({u"12"_s});
        std::shared_ptr<RtcVideoView> view = rtc().remoteView(12);
        QVERIFY(view);
        QTRY_VERIFY(_room->calls.contains(u"watch"_s));
        const QVariantMap watch = _room->lastArguments(u"watch"_s);
        QCOMPARE(watch.value(u"identity"_s).toString(), u"12"_s);
        QVERIFY(!view->mirrored());

        QSignalSpy changed(view.get(), &RtcVideoView::frameChanged);
        _room->frame(1, solid(Qt::red));
        QVERIFY(view->hasVideo());
        _room->frame(1, QImage()); // muted camera: the same view empties
        QVERIFY(!view->hasVideo());
        _room->frame(1, solid(Qt::blue)); // and fills again without being rebuilt
        QCOMPARE(view->frame().pixelColor(0, 0), QColor(Qt::blue));
        // The empty frame counts as a change too: red, empty, blue.
        QCOMPARE(changed.size(), 3);
        _room->frame(2, solid(Qt::green)); // another view's frame
        QCOMPARE(view->frame().pixelColor(0, 0), QColor(Qt::blue));

        view->setTargetSize(QSize(200, 100));
        QTRY_VERIFY(_room->calls.contains(u"resizeWatch"_s));
        QCOMPARE(_room->lastArguments(u"resizeWatch"_s).value(u"width"_s).toInt(), 200);

        // The test holds the last reference, so the view ends here and its watch with it. A
        // service that kept its own strong reference would never send the unwatch.
        view.reset();
        QTRY_VERIFY(_room->calls.contains(u"unwatch"_s));
        QCOMPARE(_room->lastArguments(u"unwatch"_s).value(u"watchId"_s).toInt(), 1);
    }

    // A roster that names one participant many times (or a page that asks again on every change) gets one
    // view and one watch per participant; once every holder lets go, the next ask makes a fresh one.
    void oneWatchPerParticipant() {
        joined();
        _room->participants({u"12"_s, u"40"_s});
        // Three entries a round: index 3*i is participant 12, 3*i+1 is 40 and 3*i+2 is the own
        // camera, up to index 149.
        std::vector<std::shared_ptr<RtcVideoView>> views;
        for (int i = 0; i < 50; ++i) {
            views.push_back(rtc().remoteView(12));
            views.push_back(rtc().remoteView(40));
            views.push_back(rtc().localView());
        }
        QTRY_COMPARE(_room->calls.count(u"watch"_s), 3);
        QCOMPARE(views[0], views[3]);
        QVERIFY(views[0] != views[1]);
        QVERIFY(views[2]->mirrored());
        QCOMPARE(views[3 * 49 + 2], views[2]);
        // Participant 12 was asked for first and so has watch 1. Index 30 belongs to the same
        // participant, so it shows the frame as well.
        _room->frame(1, solid(Qt::red));
        QVERIFY(views[3 * 10]->hasVideo());

        views.clear();
        QTRY_COMPARE(_room->calls.count(u"unwatch"_s), 3);
        const auto again = rtc().remoteView(12);
        QTRY_COMPARE(_room->calls.count(u"watch"_s), 4);
        QVERIFY(!again->hasVideo());
    }

    void theOwnCameraIsMirrored() {
        joined();
        const std::shared_ptr<RtcVideoView> own = rtc().localView();
        QVERIFY(own->mirrored());
        QTRY_VERIFY(_room->calls.contains(u"watch"_s));
        QCOMPARE(_room->lastArguments(u"watch"_s).value(u"identity"_s).toString(), QString());
    }

    void leavingDisconnectsThenEmptiesPresence() {
        joined();
        _room->participants({u"12"_s});
        // Made after the join and the first list, so it counts only what leaving emits.
        QSignalSpy presence(&rtc(), &RtcService::remoteUids);
        awaitTask(rtc().leaveChannel());
        QCOMPARE(_room->calls.last(), u"disconnect"_s);
        QCOMPARE(presence.size(), 1);
        QCOMPARE(presence.last().first().value<QList<int>>(), QList<int>());
        QVERIFY(!rtc().remoteView(12));
        awaitTask(rtc().setLocalAudioEnabled(true)); // outside a room: nothing
        QVERIFY(!_room->calls.contains(u"setMicrophone"_s));
    }

    // Leaving while the room still connects: the room is disconnected once the connection completes (not
    // before, when there is nothing to disconnect yet), that join fails, the room's news of it reaches no one,
    // and the next join connects only after the disconnect.
    void leavingWhileConnectingDisconnectsOnceConnected() {
        QSignalSpy presence(&rtc(), &RtcService::remoteUids);
        _room->holdConnect = true;
        awaitTask(rtc().initialize(u"ws://media.example"_s));
        // A QCoro task runs at once up to its first wait, so these calls are under way although
        // none is awaited yet. The leave and the second join queue up behind the connect that is
        // being held.
        QCoro::Task<> joinA = rtc().joinChannel(u"tok-a"_s);
        QTRY_COMPARE(_room->calls, QStringList{u"connect"_s});
        QCoro::Task<> leave = rtc().leaveChannel();
        QCoro::Task<> joinB = rtc().joinChannel(u"tok-b"_s);
        // Class A's room fills in as it connects; nobody is to hear of it.
        _room->participants({u"12"_s});
        // Neither the leave nor the second join may reach the plug-in while the first connect is
        // open.
        QCOMPARE(_room->calls, QStringList{u"connect"_s});

        // Cleared before the release, or the second join's connect would be held as well.
        _room->holdConnect = false;
        _room->release.start(0);
        try {
            awaitTask(std::move(joinA));
            QFAIL("a join left while connecting succeeded");
        } catch (const RtcException& e) {
            QCOMPARE(e.kind(), RtcException::Kind::failed);
        }
        awaitTask(std::move(leave));
        awaitTask(std::move(joinB));
        QCOMPARE(_room->calls, (QStringList{u"connect"_s, u"disconnect"_s, u"connect"_s}));
        QCOMPARE(_room->lastArguments(u"connect"_s).value(u"token"_s).toString(), u"tok-b"_s);
        for (const QList<QVariant>& emitted : presence)
            QVERIFY(!emitted.first().value<QList<int>>().contains(12));
        // In B's room now: switching reaches the plug-in.
        awaitTask(rtc().setLocalAudioEnabled(true));
        QCOMPARE(_room->calls.last(), u"setMicrophone"_s);
    }

    // A service that goes while joins wait for their turn ends them, without leaving them waiting for ever.
    void joinsWaitingForTheirTurnEndWithTheService() {
        _room->holdConnect = true;
        awaitTask(rtc().initialize(u"ws://media.example"_s));
        QCoro::Task<> first = rtc().joinChannel(u"tok-a"_s);
        QCoro::Task<> second = rtc().joinChannel(u"tok-b"_s);
        QTRY_COMPARE(_room->calls, QStringList{u"connect"_s});
        // Both joins are unfinished when the service goes. The second has to end although the
        // first connect is still unanswered.
        _rtc.reset();
        try {
            awaitTask(std::move(second));
            QFAIL("a join outlived its service");
        } catch (const RtcException& e) {
            QCOMPARE(e.kind(), RtcException::Kind::failed);
        }
        _room->holdConnect = false;
        // The fake's handler is still waiting on the timer, so it is released and the first join
        // run to its end before cleanup() destroys the room. Nothing catches here, so that join
        // has to end without throwing.
        _room->release.start(0);
        awaitTask(std::move(first));
    }

    void renewingTheTokenDoesNotTouchTheRoom() {
        joined();
        // Clears the connect made by joined(), so an empty list shows that renewing sent nothing.
        _room->forget();
        awaitTask(rtc().renewToken(u"fresh"_s));
        QVERIFY(_room->calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRtcService)
#include "tst_rtc_service.moc"
