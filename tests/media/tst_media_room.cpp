// Two real room clients through the media stand-in, inside a network namespace made by in_netns.sh.
#include "tests/media/media_fixture.h"
#include "tests/support/await_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// The pattern's quadrants (red, green, blue, white) survive coding within this distance.
bool near(QRgb actual, QColor expected, int tolerance = 60) {
    return qAbs(qRed(actual) - expected.red()) + qAbs(qGreen(actual) - expected.green()) +
               qAbs(qBlue(actual) - expected.blue()) <
           tolerance;
}

bool showsPattern(const QImage& frame) {
    if (frame.isNull())
        return false;
    const int w = frame.width();
    const int h = frame.height();
    return near(frame.pixel(w / 4, h * 5 / 16), QColor(220, 30, 30)) &&
           near(frame.pixel(w * 3 / 4, h * 5 / 16), QColor(30, 200, 60)) &&
           near(frame.pixel(w / 4, h * 3 / 4), QColor(30, 60, 220)) &&
           near(frame.pixel(w * 3 / 4, h * 3 / 4), QColor(235, 235, 235));
}

// The room client's counters ("stats" of the media_room channel).
qint64 counter(MediaClient& client, const QString& name) {
    const QVariant stats = awaitTask(client.engine.methodChannel(engine::channels::mediaRoom).invoke(u"stats"_s, {}));
    return stats.toMap().value(name).toLongLong();
}

// The media server's API, as the platform calls it when a teacher grants or withdraws a student's right to
// publish: RoomService.UpdateParticipant with a roomAdmin token. The HTTP status of the answer.
int updatePublishRight(const QString& serverUrl, const QString& room, const QString& identity, bool canPublish,
                       bool admin = true) {
    QUrl url(serverUrl);
    url.setScheme(u"http"_s);
    url.setPath(u"/twirp/livekit.RoomService/UpdateParticipant"_s);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Authorization", "Bearer " + roomToken(u"platform"_s, room, false, admin).toLatin1());
    QJsonObject permission;
    permission.insert(u"canSubscribe"_s, true);
    permission.insert(u"canPublish"_s, canPublish);
    QJsonObject body;
    body.insert(u"room"_s, room);
    body.insert(u"identity"_s, identity);
    body.insert(u"permission"_s, permission);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return 0;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

RtcException::Kind joinFailure(MediaClient& client, const QString& url, const QString& token) {
    awaitTask(client.rtc->initialize(url));
    try {
        awaitTask(client.rtc->joinChannel(token));
    } catch (const RtcException& e) {
        return e.kind();
    }
    return RtcException::Kind::notInitialized; // did not fail: never expected
}

} // namespace

class TestMediaRoom : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaStandin> _standin;

    // Joins or fails the test; media calls that throw would otherwise end the whole run.
    [[nodiscard]] bool join(MediaClient& client, const QString& identity, const QString& room, bool canPublish = true) {
        awaitTask(client.rtc->initialize(_standin->url));
        try {
            awaitTask(client.rtc->joinChannel(roomToken(identity, room, canPublish)));
            return true;
        } catch (const std::exception& e) {
            qWarning("join of %s failed: %s", qPrintable(identity), e.what());
            return false;
        }
    }
    [[nodiscard]] static bool run(QCoro::Task<> task) {
        try {
            awaitTask(std::move(task));
            return true;
        } catch (const std::exception& e) {
            qWarning("media call failed: %s", e.what());
            return false;
        }
    }

private Q_SLOTS:
    void initTestCase() {
        _standin = std::make_unique<MediaStandin>();
        QVERIFY2(!_standin->url.isEmpty(), "the media stand-in did not start");
    }
    void cleanupTestCase() { _standin.reset(); }

    void teacherVideoReachesTheStudentAndFollowsTheCamera() {
        MediaClient teacher;
        MediaClient student;
        QVERIFY(join(teacher, u"12"_s, u"class-a"_s));
        QVERIFY(run(teacher.rtc->setLocalVideoEnabled(true)));
        QVERIFY(run(teacher.rtc->setLocalAudioEnabled(true)));
        QVERIFY(join(student, u"40"_s, u"class-a"_s, false));

        QTRY_COMPARE_WITH_TIMEOUT(student.lastPresence(), QList<int>{12}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(teacher.lastPresence(), QList<int>{40}, 10000);

        QVERIFY(run(student.rtc->setOnlyVideoFrom(12)));
        QVERIFY(!student.rtc->remoteView(40));
        const std::shared_ptr<RtcVideoView> view = student.rtc->remoteView(12);
        QVERIFY(view);
        view->setTargetSize(QSize(320, 240));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(view->frame()), 20000);
        QVERIFY(view->frame().width() <= 320 && view->frame().height() <= 240);
        // The teacher's microphone (silence here) reaches the student as 10 ms frames for the speaker.
        QTRY_VERIFY_WITH_TIMEOUT(counter(student, u"audioFramesReceived"_s) >= 50, 10000);
        QCOMPARE(counter(student, u"framesDropped"_s), 0);

        // The teacher's own camera, for the local preview.
        const std::shared_ptr<RtcVideoView> own = teacher.rtc->localView();
        QVERIFY(own->mirrored());
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(own->frame()), 5000);

        // A muted camera empties the same view; unmuting brings the picture back into it.
        QVERIFY(run(teacher.rtc->setLocalVideoEnabled(false)));
        QTRY_VERIFY_WITH_TIMEOUT(!view->hasVideo(), 10000);
        QTRY_VERIFY(!own->hasVideo());
        QVERIFY(run(teacher.rtc->setLocalVideoEnabled(true)));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(view->frame()), 20000);

        // Leaving disconnects: the teacher sees the student go, the student's own list empties.
        QVERIFY(run(student.rtc->leaveChannel()));
        QCOMPARE(student.lastPresence(), QList<int>());
        QTRY_COMPARE_WITH_TIMEOUT(teacher.lastPresence(), QList<int>(), 10000);
        QVERIFY(run(teacher.rtc->leaveChannel()));
    }

    void broadcasterSwitchesTheStudentsTracks() {
        MediaClient teacher;
        MediaClient student;
        QVERIFY(join(teacher, u"12"_s, u"class-b"_s));
        QVERIFY(join(student, u"41"_s, u"class-b"_s));
        QTRY_COMPARE_WITH_TIMEOUT(teacher.lastPresence(), QList<int>{41}, 10000);
        const std::shared_ptr<RtcVideoView> view = teacher.rtc->remoteView(41);
        QVERIFY(view);

        QVERIFY(run(student.rtc->setBroadcaster(true, false, true)));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(view->frame()), 20000);
        QVERIFY(run(student.rtc->setBroadcaster(false, true, true)));
        QTRY_VERIFY_WITH_TIMEOUT(!view->hasVideo(), 10000);

        QVERIFY(run(student.rtc->leaveChannel()));
        QVERIFY(run(teacher.rtc->leaveChannel()));
    }

    void aRightGrantedInTheRoomLetsTheStudentPublish_data() {
        QTest::addColumn<bool>("switchedOffMeanwhile");
        QTest::addColumn<QString>("room");
        // The class page switches the camera and microphone off when the right goes; the right may also come
        // back before it has.
        QTest::newRow("switched off, then on") << true << u"class-g"_s;
        QTest::newRow("left on") << false << u"class-h"_s;
    }

    // A student joins with a subscriber token (no right to publish); a grant reaches the media server while the
    // student is connected, and the student's camera and microphone then reach the teacher without joining
    // again. Taking the right away unpublishes them; granting it again publishes them anew.
    void aRightGrantedInTheRoomLetsTheStudentPublish() {
        QFETCH(bool, switchedOffMeanwhile);
        QFETCH(QString, room);
        MediaClient teacher;
        MediaClient student;
        QVERIFY(join(teacher, u"12"_s, room));
        QVERIFY(join(student, u"42"_s, room, false));
        QTRY_COMPARE_WITH_TIMEOUT(teacher.lastPresence(), QList<int>{42}, 10000);
        const std::shared_ptr<RtcVideoView> view = teacher.rtc->remoteView(42);
        QVERIFY(view);

        // Only the room's administrator may change rights, and only of someone present.
        QCOMPARE(updatePublishRight(_standin->url, room, u"42"_s, true, false), 403);
        QCOMPARE(updatePublishRight(_standin->url, room, u"77"_s, true), 404);

        QCOMPARE(updatePublishRight(_standin->url, room, u"42"_s, true), 200);
        QVERIFY(run(student.rtc->setBroadcaster(true, true, true)));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(view->frame()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(counter(teacher, u"audioFramesReceived"_s) >= 50, 10000);

        // Withdrawn: the server unpublishes both tracks, and the teacher neither sees nor hears the student.
        QCOMPARE(updatePublishRight(_standin->url, room, u"42"_s, false), 200);
        QTRY_VERIFY_WITH_TIMEOUT(!view->hasVideo(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(counter(teacher, u"audioStreams"_s), 0, 10000);
        if (switchedOffMeanwhile)
            QVERIFY(run(student.rtc->setBroadcaster(false, false, false)));

        // Granted again: the same view shows the camera again and the microphone is heard again.
        const qint64 heard = counter(teacher, u"audioFramesReceived"_s);
        QCOMPARE(updatePublishRight(_standin->url, room, u"42"_s, true), 200);
        QVERIFY(run(student.rtc->setBroadcaster(true, true, true)));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(view->frame()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(counter(teacher, u"audioStreams"_s), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(counter(teacher, u"audioFramesReceived"_s) >= heard + 50, 10000);
        QCOMPARE(counter(teacher, u"framesDropped"_s), 0);

        QVERIFY(run(student.rtc->leaveChannel()));
        QVERIFY(run(teacher.rtc->leaveChannel()));
    }

    void identitiesThatAreNotNumbersAreLeftOut() {
        MediaClient teacher;
        MediaClient observer;
        QVERIFY(join(teacher, u"12"_s, u"class-c"_s));
        QVERIFY(join(observer, u"supervisor-7"_s, u"class-c"_s));
        QTRY_COMPARE_WITH_TIMEOUT(observer.lastPresence(), QList<int>{12}, 10000);
        QTest::qWait(300); // let a wrong presence list arrive if one were coming
        QCOMPARE(teacher.lastPresence(), QList<int>());
        QVERIFY(run(observer.rtc->leaveChannel()));
        QVERIFY(run(teacher.rtc->leaveChannel()));
    }

    void aRefusedTokenFailsTheJoin() {
        MediaClient client({std::chrono::milliseconds(5000)});
        QString token = roomToken(u"12"_s, u"class-d"_s);
        token.chop(4);
        token += u"AAAA"_s; // the signature no longer matches
        QElapsedTimer timer;
        timer.start();
        const RtcException::Kind kind = joinFailure(client, _standin->url, token);
        QVERIFY2(kind == RtcException::Kind::refused || kind == RtcException::Kind::unreachable,
                 qPrintable(QString::number(int(kind))));
        QVERIFY(timer.elapsed() < 8000);
    }

    void aServerThatNeverAnswersFailsWithinTheBound() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress(u"192.0.2.1"_s)));
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        MediaClient client({std::chrono::milliseconds(1500)});
        QElapsedTimer timer;
        timer.start();
        const RtcException::Kind kind =
            joinFailure(client, u"ws://192.0.2.1:%1"_s.arg(silent.serverPort()), roomToken(u"12"_s, u"r"_s));
        QVERIFY(kind == RtcException::Kind::timeout || kind == RtcException::Kind::unreachable);
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
    }

    // Plain ws:// goes only to loopback or to the one host the environment names (this namespace's address,
    // for the tests): anything else fails at once, before any connection is attempted.
    void plainAddressesBeyondLoopbackAreRefused_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("plainHost");
        QTest::newRow("no host named") << u"ws"_s << QByteArray();
        QTest::newRow("another host named") << u"ws"_s << QByteArray("192.0.2.2");
        QTest::newRow("http") << u"http"_s << QByteArray("192.0.2.1");
    }
    void plainAddressesBeyondLoopbackAreRefused() {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, plainHost);
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress(u"192.0.2.1"_s)));
        const QByteArray kept = qgetenv("QUORVANE_MEDIA_PLAIN_HOST");
        const auto restore = qScopeGuard([&] { qputenv("QUORVANE_MEDIA_PLAIN_HOST", kept); });
        qputenv("QUORVANE_MEDIA_PLAIN_HOST", plainHost);
        MediaClient client;
        const RtcException::Kind kind = joinFailure(
            client, u"%1://192.0.2.1:%2"_s.arg(scheme).arg(listening.serverPort()), roomToken(u"12"_s, u"r"_s));
        QCOMPARE(kind, RtcException::Kind::failed);
        QVERIFY(!listening.hasPendingConnections());
    }

    // Leaving while the join is still connecting leaves the room as soon as the connection completes: the
    // join fails, and the others do not keep seeing (or sending to) a participant that left.
    void leavingWhileConnectingLeavesTheRoom() {
        MediaClient teacher;
        MediaClient student;
        MediaClient observer;
        QVERIFY(join(teacher, u"12"_s, u"class-left"_s));
        QVERIFY(run(teacher.rtc->setBroadcaster(true, true, false)));
        awaitTask(student.rtc->initialize(_standin->url));
        auto joining = [](MediaClient& client, QString token) -> QCoro::Task<bool> {
            try {
                co_await client.rtc->joinChannel(token);
            } catch (const RtcException& e) {
                co_return e.kind() == RtcException::Kind::failed;
            }
            co_return false;
        };
        auto studentJoin = joining(student, roomToken(u"34"_s, u"class-left"_s));
        QVERIFY(run(student.rtc->leaveChannel()));
        QVERIFY2(awaitTask(std::move(studentJoin)), "the join went on after leaving");
        QVERIFY(join(observer, u"56"_s, u"class-left"_s));
        QTRY_COMPARE_WITH_TIMEOUT(teacher.lastPresence(), QList<int>{56}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(counter(observer, u"audioStreams"_s), 1, 10000);
        QCOMPARE(counter(student, u"audioStreams"_s), 0);
        QVERIFY(run(observer.rtc->leaveChannel()));
        QVERIFY(run(teacher.rtc->leaveChannel()));
    }

    void aServerThatDropsTheConnectionFailsTheJoin() {
        QTcpServer dropping;
        QVERIFY(dropping.listen(QHostAddress(u"192.0.2.1"_s)));
        connect(&dropping, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = dropping.nextPendingConnection();
            socket->readAll();
            socket->close();
            socket->deleteLater();
        });
        MediaClient client({std::chrono::milliseconds(3000)});
        QElapsedTimer timer;
        timer.start();
        const RtcException::Kind kind =
            joinFailure(client, u"ws://192.0.2.1:%1"_s.arg(dropping.serverPort()), roomToken(u"12"_s, u"r"_s));
        QVERIFY(kind == RtcException::Kind::unreachable || kind == RtcException::Kind::timeout);
        QVERIFY(timer.elapsed() < 8000);
    }
};

QTEST_GUILESS_MAIN(TestMediaRoom)
#include "tst_media_room.moc"
