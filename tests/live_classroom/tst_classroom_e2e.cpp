// The classroom state against the platform stand-in: a teacher and a student (and a late observer) in one room,
// refusals, rights that follow the media token, bad input from the channel, PDF material and violations.

#include "core/network/api_exception.h"
#include "features/live_classroom/services/rtc_service.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "tests/live_classroom/classroom_participant.h"
#include "tests/support/pdf_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

BoardStroke stroke(const QString& id, QList<double> points, const QString& colour = QStringLiteral("#D32F2F")) {
    BoardStroke s;
    s.id = id;
    s.hexColor = colour;
    s.width = 6;
    s.points = std::move(points);
    return s;
}

QString failureOf(QCoro::Task<> task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

// Where class A is left before class B opens.
enum class LeftDuring { serverEnded, tokenFetch, mediaJoin, channelJoin };

} // namespace

Q_DECLARE_METATYPE(LeftDuring)
Q_DECLARE_METATYPE(ClassroomRole)
Q_DECLARE_METATYPE(RtcException::Kind)
Q_DECLARE_METATYPE(FileRefusal::Reason)

class TestClassroomE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    QTemporaryDir _files;

    Standin& standin() { return _fixture->standin; }
    void push(const QString& userId, const QString& event, const QJsonObject& payload) {
        QJsonObject body;
        body.insert(QStringLiteral("userId"), userId);
        body.insert(QStringLiteral("event"), event);
        body.insert(QStringLiteral("payload"), payload);
        awaitTask(standin().control("POST", QStringLiteral("/sessions/push"), body));
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<StandinFixture>(); }
    void cleanup() { _fixture.reset(); }

    void joinRefusalMessages_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("full, with capacity") << R"({"joined":false,"reason":"ROOM_FULL","capacity":30})"
                                             << QStringLiteral("الحصة ممتلئة (الحد الأقصى 30 طالباً).");
        QTest::newRow("full, no capacity")
            << R"({"joined":false,"reason":"ROOM_FULL"})" << QStringLiteral("الحصة ممتلئة.");
        QTest::newRow("time-out") << R"({"joined":false,"reason":"TIMEOUT"})"
                                  << QStringLiteral("انتهت مهلة الاتصال بالحصة، حاول مجدداً.");
        QTest::newRow("not connected") << R"({"joined":false,"reason":"NOT_CONNECTED"})"
                                       << QStringLiteral("تعذّر الاتصال بخادم الحصة.");
        QTest::newRow("bad answer") << R"({"joined":false,"reason":"BAD_RESPONSE"})"
                                    << QStringLiteral("لا يمكنك الدخول إلى هذه الحصة (\u2068BAD_RESPONSE\u2069).");
        QTest::newRow("no reason") << R"({"joined":false})"
                                   << QStringLiteral("لا يمكنك الدخول إلى هذه الحصة (\u2068null\u2069).");
    }
    void joinRefusalMessages() {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QCOMPARE(ClassroomProvider::joinFailureMessage(object(answer.toUtf8().constData())), message);
    }

    void rosterEntriesReadLeniently() {
        const RosterEntry full = RosterEntry::fromJson(object(
            R"({"userId":"u-1","agoraUid":1004.7,"name":"سارة","handRaised":true,"micGranted":true,"camGranted":"true"})"));
        QCOMPARE(full.userId, QStringLiteral("u-1"));
        QCOMPARE(full.agoraUid, 1004);
        QVERIFY(full.handRaised && full.micGranted);
        QVERIFY(!full.camGranted); // only the JSON value true counts
        const RosterEntry empty = RosterEntry::fromJson(QJsonObject());
        QCOMPARE(empty.userId, QStringLiteral("null"));
        QCOMPARE(empty.agoraUid, 0);
        QVERIFY(empty.name.isEmpty());
    }

    // The whole road of a class: the teacher draws, shows a PDF, turns a page and grants the microphone; the
    // student sees each and raises a hand; an observer who comes late gets the board; the server ends it.
    void teacherAndStudentHoldAClass() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        ClassroomProvider& t = *teacher.classroom;
        ClassroomProvider& s = *student.classroom;

        // The teacher is on the air from the start; the student follows only the teacher's video.
        QVERIFY(t.micOn() && t.camOn());
        QVERIFY(teacher.rtc.audioOn && teacher.rtc.videoOn);
        QVERIFY(student.rtc.onlyVideoFrom.has_value());
        QCOMPARE(student.rtc.onlyVideoFrom, s.teacherUid());
        QTRY_COMPARE(t.roster().size(), 1);
        QCOMPARE(t.roster().first().userId, kStudentUserId);
        QVERIFY(t.roster().first().agoraUid > 0);

        // Drawing.
        t.setBoardMode(BoardMode::whiteboard);
        QTRY_COMPARE(s.boardMode(), BoardMode::whiteboard);
        const BoardStroke line = stroke(QStringLiteral("1-0"), {0.1, 0.2, 0.5, 0.6});
        t.addStroke(line);
        QTRY_COMPARE(s.strokes().size(), 1);
        QCOMPARE(s.strokes().first(), line);

        // A PDF, shown at once on the teacher's side and downloaded on the student's.
        const QByteArray pdf = samplePdf(3);
        awaitTask(t.uploadAndShowPdf(chosenFile(_files, QStringLiteral("درس الكسور.pdf"), pdf)));
        QVERIFY(!t.pdfError());
        QCOMPARE(t.boardMode(), BoardMode::pdf);
        QCOMPARE(t.pdfBytes(), std::optional<QByteArray>(pdf));
        QTRY_COMPARE(s.pdfBytes(), std::optional<QByteArray>(pdf));
        QCOMPARE(s.boardMode(), BoardMode::pdf);
        QCOMPARE(s.pdfName(), std::optional<QString>(QStringLiteral("درس الكسور.pdf")));
        QVERIFY(!s.pdfLoading());
        t.setPdfPage(2);
        QTRY_COMPARE(s.pdfPage(), 2);
        t.setPdfPage(0); // ignored
        QCOMPARE(t.pdfPage(), 2);

        // A raised hand reaches the teacher's roster.
        s.raiseHand();
        QTRY_COMPARE(t.raisedHandsCount(), 1);
        QVERIFY(t.roster().first().handRaised);

        // The microphone right: acknowledged to the teacher, applied by the student through a publishing token.
        awaitTask(t.grantSpeaker(kStudentUserId, false, true));
        QVERIFY(!t.speakerError());
        QTRY_VERIFY(s.micGranted());
        QTRY_VERIFY(s.micOn());
        QVERIFY(!s.camGranted() && !s.camOn());
        QVERIFY(!s.handRaised());
        QTRY_VERIFY(student.rtc.callsOf(QStringLiteral("setBroadcaster"))
                        .contains(QStringLiteral("setBroadcaster:true,true,false")));
        QTRY_VERIFY(t.roster().first().micGranted);
        QCOMPARE(t.raisedHandsCount(), 0);

        // An observer who comes late gets the board as it is, and announces nothing.
        ClassroomParticipant observer(standin(), Who::supervisor);
        observer.join(ClassroomRole::supervisor);
        ClassroomProvider& o = *observer.classroom;
        QCOMPARE(o.boardMode(), BoardMode::pdf);
        QCOMPARE(o.pdfPage(), 2);
        QCOMPARE(o.strokes().size(), 1);
        QTRY_COMPARE(o.pdfBytes(), std::optional<QByteArray>(pdf));
        QVERIFY(!observer.rtc.onlyVideoFrom.has_value());
        QVERIFY(!observer.rtc.audioOn && !observer.rtc.videoOn);
        QCOMPARE(o.roster().size(), 1); // the observer is in no roster
        // The supervisor's list of running classes holds this one.
        awaitTask(o.loadLiveSessions());
        QVERIFY(std::any_of(o.liveSessions().cbegin(), o.liveSessions().cend(),
                            [](const ClassSessionModel& session) { return session.id == kLiveSessionId; }));

        // The server ends the session: everyone hears it.
        QJsonObject end;
        end.insert(QStringLiteral("sessionId"), kLiveSessionId);
        awaitTask(standin().control("POST", QStringLiteral("/sessions/end"), end));
        QTRY_VERIFY(s.sessionEnded());
        QTRY_VERIFY(t.sessionEnded());
        awaitTask(s.leaveSession());
        QVERIFY(!s.sessionId());
        QVERIFY(s.strokes().isEmpty());
        QVERIFY(student.rtc.calls.contains(QStringLiteral("leaveChannel")));
    }

    // A student who enters before the teacher still learns who the teacher is (the class session names its
    // teacher), so the teacher's video shows once the teacher arrives.
    void aStudentBeforeTheTeacherKnowsTheTeacher() {
        ClassroomParticipant student(standin(), Who::student);
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;
        QVERIFY(s.teacherUid().has_value());
        QCOMPARE(student.rtc.onlyVideoFrom, s.teacherUid());

        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        QCOMPARE(teacher.classroom->teacherUid(), s.teacherUid());
    }

    void fullRoomIsRefusedWithItsLimit() {
        QJsonObject capacity;
        capacity.insert(QStringLiteral("sessionId"), kLiveSessionId);
        capacity.insert(QStringLiteral("capacity"), 0);
        awaitTask(standin().control("POST", QStringLiteral("/sessions/capacity"), capacity));
        ClassroomParticipant student(standin(), Who::student);
        const QString message =
            failureOf(student.classroom->joinSession(kLiveChannel, ClassroomRole::student, kLiveSessionId));
        QCOMPARE(message, QStringLiteral("الحصة ممتلئة (الحد الأقصى 0 طالباً)."));
        // Left cleanly before failing.
        QVERIFY(student.rtc.calls.contains(QStringLiteral("leaveChannel")));
        QVERIFY(!student.classroom->sessionId());
        QVERIFY(student.classroom->left());
    }

    // Strokes that cannot be drawn, a snapshot of the wrong types and events of another session never break
    // the class: the next good stroke still lands.
    void badChannelInputLeavesTheClassUsable() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;

        QJsonArray huge;
        for (int i = 0; i < 200'002; ++i)
            huge.append(0.5);
        QJsonObject hugeStroke;
        hugeStroke.insert(QStringLiteral("id"), QStringLiteral("huge"));
        hugeStroke.insert(QStringLiteral("points"), huge);
        QJsonArray strokes{object(R"({"id":"text-points","points":["a","b"]})"),
                           object(R"({"id":"colour-word","color":"red","points":[0.1,0.1,0.2,0.2]})"), hugeStroke,
                           object(R"({"id":"no-points"})")};
        QJsonObject payload;
        payload.insert(QStringLiteral("sessionId"), kLiveSessionId);
        payload.insert(QStringLiteral("strokes"), strokes);
        push(kStudentUserId, QStringLiteral("board:stroke"), payload);
        // Non-numeric and oversized point lists are dropped; an unknown colour word is kept (it draws black).
        QTRY_COMPARE(s.strokes().size(), 2);
        QCOMPARE(s.strokes().at(0).id, QStringLiteral("colour-word"));
        QCOMPARE(s.strokes().at(0).color(), QColor(Qt::black));
        QCOMPARE(s.strokes().at(1).id, QStringLiteral("no-points"));

        // A snapshot whose strokes are not a list: an empty board, the rest applied.
        push(kStudentUserId, QStringLiteral("board:snapshot"),
             object(R"({"sessionId":"cs-live-1","mode":"whiteboard","page":"x","strokes":"many"})"));
        QTRY_VERIFY(s.strokes().isEmpty());
        QCOMPARE(s.boardMode(), BoardMode::whiteboard);
        QCOMPARE(s.pdfPage(), 1);

        // A snapshot with one stroke that cannot be read: that stroke goes, the rest of the board stands.
        push(kStudentUserId, QStringLiteral("board:snapshot"),
             object(R"({"sessionId":"cs-live-1","mode":"whiteboard","strokes":[{"id":"a","points":[0.1,0.1]},)"
                    R"({"id":"bad","points":["x","y"]},{"id":"b","points":[0.3,0.3]}]})"));
        QTRY_COMPARE(s.strokes().size(), 2);
        QCOMPARE(s.strokes().at(0).id, QStringLiteral("a"));
        QCOMPARE(s.strokes().at(1).id, QStringLiteral("b"));
        push(kStudentUserId, QStringLiteral("board:clear"), object(R"({"sessionId":"cs-live-1"})"));
        QTRY_VERIFY(s.strokes().isEmpty());

        // Another session's events are not this class's.
        push(kStudentUserId, QStringLiteral("board:mode"), object(R"({"sessionId":"other","mode":"pdf"})"));
        push(kStudentUserId, QStringLiteral("session:ended"), object(R"({"sessionId":"other"})"));
        teacher.classroom->addStroke(stroke(QStringLiteral("after"), {0.3, 0.3}));
        QTRY_COMPARE(s.strokes().size(), 1);
        QCOMPARE(s.boardMode(), BoardMode::whiteboard);
        QVERIFY(!s.sessionEnded());
    }

    // The media token decides what a student publishes: a camera the token does not allow stays off, and a
    // right withdrawn on the server alone is gone at the next renewal.
    void rightsFollowTheMediaToken() {
        ClassroomTiming fast;
        fast.listenerRenewal = 100ms;
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student, fast);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;
        QTRY_COMPARE(teacher.classroom->roster().size(), 1);

        awaitTask(teacher.classroom->grantSpeaker(kStudentUserId, false, true));
        QTRY_VERIFY(s.micGranted() && s.micOn());
        // An event that claims the camera too: the token says no camera.
        push(kStudentUserId, QStringLiteral("speaker:granted"),
             object(R"({"sessionId":"cs-live-1","mic":true,"cam":true})"));
        QTRY_VERIFY(student.rtc.calls.count(QStringLiteral("setBroadcaster:true,true,false")) >= 2);
        QVERIFY(s.micGranted() && !s.camGranted() && !s.camOn());

        // Withdrawn on the server without an event.
        QJsonObject grant;
        grant.insert(QStringLiteral("sessionId"), kLiveSessionId);
        grant.insert(QStringLiteral("userId"), kStudentUserId);
        grant.insert(QStringLiteral("mic"), false);
        grant.insert(QStringLiteral("cam"), false);
        awaitTask(standin().control("POST", QStringLiteral("/sessions/grant"), grant));
        QTRY_VERIFY(!s.micGranted());
        QVERIFY(!s.micOn());
        QTRY_COMPARE(student.rtc.callsOf(QStringLiteral("setBroadcaster")).last(),
                     QStringLiteral("setBroadcaster:true,false,false"));

        // Revoked by the teacher: all off at once, hand included.
        awaitTask(teacher.classroom->grantSpeaker(kStudentUserId, true, true));
        QTRY_VERIFY(s.camGranted());
        s.raiseHand();
        awaitTask(teacher.classroom->revokeSpeaker(kStudentUserId));
        QTRY_VERIFY(!s.camGranted() && !s.micGranted() && !s.handRaised());
        QVERIFY(!teacher.classroom->speakerError());
    }

    void speakerCommandsForAnAbsentStudentFail() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        awaitTask(teacher.classroom->grantSpeaker(QStringLiteral("u-nobody"), true, true));
        QCOMPARE(teacher.classroom->speakerError(),
                 std::optional<QString>(QStringLiteral("الطالب غير موجود في الحصة.")));
        // A later success clears it.
        ClassroomParticipant student(standin(), Who::student);
        student.join(ClassroomRole::student);
        QTRY_COMPARE(teacher.classroom->roster().size(), 1);
        awaitTask(teacher.classroom->revokeSpeaker(kStudentUserId));
        QVERIFY(!teacher.classroom->speakerError());
    }

    void pdfUploadRefusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a PDF") << QByteArray("plain text, not a document") << 0
                                   << QStringLiteral("الملف المرفوع ليس ملف PDF صالحاً.");
        QTest::newRow("too large") << samplePdf(2) << 100
                                   << QStringLiteral("حجم الملف أكبر من الحد المسموح (1 ميجابايت).");
    }
    void pdfUploadRefusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(QString, error);
        if (limit > 0) {
            QJsonObject body;
            body.insert(QStringLiteral("bytes"), limit);
            awaitTask(standin().control("POST", QStringLiteral("/sessions/material-limit"), body));
        }
        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        ClassroomProvider& t = *teacher.classroom;
        t.setBoardMode(BoardMode::pdf);
        awaitTask(t.uploadAndShowPdf(chosenFile(_files, QStringLiteral("notes.pdf"), bytes)));
        QCOMPARE(t.pdfError(), std::optional<QString>(error));
        QVERIFY(!t.pdfBytes());
        QVERIFY(!t.pdfLoading());
        QVERIFY(!t.pdfFileId());
    }

    // The teacher stops an upload half-way: the server keeps nothing, no one is shown a document, and the
    // page is told it was cancelled rather than failed.
    void pdfUploadCancelledMidWayLeavesNothing() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        ClassroomProvider& t = *teacher.classroom;
        // A large document, so that the upload reports progress before its end.
        QByteArray large = samplePdf(1);
        large.append(QByteArray(16 * 1024 * 1024, ' '));
        qint64 cancelledAt = -1;
        connect(&t, &ClassroomProvider::changed, &t, [&t, &cancelledAt] {
            const auto& progress = t.uploadProgress();
            if (cancelledAt < 0 && progress && progress->first > 0 && progress->first < progress->second) {
                cancelledAt = progress->first;
                t.cancelUpload();
            }
        });
        awaitTask(t.uploadAndShowPdf(chosenFile(_files, QStringLiteral("large.pdf"), large)));
        QVERIFY(cancelledAt > 0);
        QCOMPARE(t.pdfError(), std::optional<QString>(ClassroomProvider::tr("أُلغي رفع الملف.")));
        QVERIFY(!t.uploadProgress());
        QVERIFY(!t.pdfLoading() && !t.pdfBytes() && !t.pdfFileId());
        QTRY_COMPARE(awaitTask(standin().requests(QStringLiteral("/sessions/cs-live-1/materials"))).size(), 1);
        QCOMPARE(awaitTask(standin().control("GET", QStringLiteral("/sessions/materials"))).toArray().size(), 0);
        QVERIFY(!student.classroom->pdfBytes() && !student.classroom->pdfLoading());
        QVERIFY(student.classroom->boardMode() != BoardMode::pdf);
    }

    // The file moved on between being chosen and being sent: nothing goes out, and the message names the file
    // and what happened to it.
    void pdfUploadOfAChangedFileIsRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<FileRefusal::Reason>("reason");
        QTest::newRow("deleted") << QStringLiteral("delete") << FileRefusal::Reason::vanished;
        QTest::newRow("grown") << QStringLiteral("grow") << FileRefusal::Reason::changed;
        QTest::newRow("touched") << QStringLiteral("touch") << FileRefusal::Reason::changed;
    }
    void pdfUploadOfAChangedFileIsRefused() {
        QFETCH(QString, change);
        QFETCH(FileRefusal::Reason, reason);
        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        ClassroomProvider& t = *teacher.classroom;
        const ChosenFile chosen = chosenFile(_files, QStringLiteral("الدرس.pdf"), samplePdf(2));
        QFile file(chosen.path);
        if (change == QStringLiteral("delete")) {
            QVERIFY(file.remove());
        } else if (change == QStringLiteral("grow")) {
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("\n%more\n"), 7);
            file.close();
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(chosen.modified.addSecs(-60), QFileDevice::FileModificationTime));
            file.close();
        }
        awaitTask(t.uploadAndShowPdf(chosen));
        QCOMPARE(t.pdfError(), std::optional<QString>(FileRefusal(reason, chosen.name).message()));
        QVERIFY(!t.pdfLoading() && !t.pdfBytes() && !t.pdfFileId());
        QCOMPARE(awaitTask(standin().requests(QStringLiteral("/sessions/cs-live-1/materials"))).size(), 0);
    }

    void violationReachesTheTeacherAndObservers() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        awaitTask(student.classroom->reportViolation(kLiveSessionId, QStringLiteral("الرياضيات")));
        QTRY_COMPARE(teacher.classroom->violations().size(), 1);
        QCOMPARE(teacher.classroom->violations().first().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("الرياضيات"));
        QVERIFY(student.classroom->violations().isEmpty());
        const QJsonArray posted = awaitTask(standin().requests(QStringLiteral("/monitoring/violations")));
        QCOMPARE(posted.size(), 1);
        const QJsonObject body = posted.first().toObject().value(QStringLiteral("body")).toObject();
        QCOMPARE(body.keys(),
                 (QStringList{QStringLiteral("classSessionId"), QStringLiteral("subject"), QStringLiteral("type")}));
        QCOMPARE(body.value(QStringLiteral("type")).toString(), QStringLiteral("LESSON"));
        // Never fails, even when the server refuses.
        QJsonObject fault = object(R"({"method":"POST","path":"/monitoring/violations","status":500})");
        awaitTask(standin().script(fault));
        awaitTask(student.classroom->reportViolation(std::nullopt, QStringLiteral("العلوم")));
    }

    // Leaving while the class's PDF downloads: the late bytes are not shown and the loading flag ends.
    void leavingDuringADownloadDropsTheBytes() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        awaitTask(teacher.classroom->uploadAndShowPdf(chosenFile(_files, QStringLiteral("a.pdf"), samplePdf(1))));
        const QString fileId = *teacher.classroom->pdfFileId();
        QJsonObject fault;
        fault.insert(QStringLiteral("method"), QStringLiteral("GET"));
        fault.insert(QStringLiteral("path"), QString(QStringLiteral("/sessions/cs-live-1/materials/") + fileId));
        fault.insert(QStringLiteral("delayMs"), 400);
        awaitTask(standin().script(fault));

        ClassroomParticipant student(standin(), Who::student);
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;
        QVERIFY(s.pdfLoading());
        awaitTask(s.leaveSession());
        QVERIFY(!s.pdfLoading());
        // Leaving cancels the download: its coroutine ends, and nothing of it reaches the class.
        QTRY_COMPARE(s.pendingWork(), 0);
        QTRY_VERIFY(!s.pdfLoading());
        QVERIFY(!s.pdfBytes());
    }

    // A class joined again without leaving (its page closed another way) hears each event once.
    void joiningAgainHearsEachEventOnce() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        student.join(ClassroomRole::student);
        QTRY_COMPARE(teacher.classroom->roster().size(), 1);
        teacher.classroom->setBoardMode(BoardMode::whiteboard);
        teacher.classroom->addStroke(stroke(QStringLiteral("once"), {0.2, 0.2, 0.3, 0.3}));
        teacher.classroom->setBoardMode(BoardMode::camera);
        QTRY_COMPARE(student.classroom->boardMode(), BoardMode::camera);
        QCOMPARE(student.classroom->strokes().size(), 1);
        QCOMPARE(student.rtc.callsOf(QStringLiteral("joinChannel")).size(), 2);
        QCOMPARE(student.rtc.callsOf(QStringLiteral("leaveChannel")).size(), 1);
    }

    // One classroom, class after class: class A is left at some point of its life (the server ended it, or its
    // join still waited for the media token, the media room or the room's answer), then class B opens. B works
    // and stays open, each of its events applies once, and nothing of A (a late answer, a late time-out, its
    // media room, its ended flag) reaches B.
    void oneClassroomClassAfterClass_data() {
        QTest::addColumn<LeftDuring>("leftDuring");
        QTest::addColumn<ClassroomRole>("role");
        for (const ClassroomRole role : {ClassroomRole::student, ClassroomRole::teacher}) {
            const char* who = role == ClassroomRole::student ? "student" : "teacher";
            QTest::addRow("%s: the server ended A", who) << LeftDuring::serverEnded << role;
            QTest::addRow("%s: A left during its token fetch", who) << LeftDuring::tokenFetch << role;
            QTest::addRow("%s: A left during its media join", who) << LeftDuring::mediaJoin << role;
            QTest::addRow("%s: A left while the room had not answered", who) << LeftDuring::channelJoin << role;
        }
    }
    void oneClassroomClassAfterClass() {
        QFETCH(LeftDuring, leftDuring);
        QFETCH(ClassroomRole, role);
        const bool teacher = role == ClassroomRole::teacher;
        // The room's answer times out quickly here, so A's late time-out comes within the test.
        SocketService::Timing channelTiming;
        channelTiming.joinTimeout = 1500ms;
        ClassroomParticipant p(standin(), teacher ? Who::teacher : Who::student, {}, channelTiming);
        ClassroomProvider& c = *p.classroom;
        const QString me = teacher ? kTeacherUserId : kStudentUserId;

        std::optional<QCoro::Task<>> joinA;
        switch (leftDuring) {
        case LeftDuring::serverEnded: {
            p.join(role, kLiveSessionId, kLiveChannel);
            QJsonObject end;
            end.insert(QStringLiteral("sessionId"), kLiveSessionId);
            awaitTask(standin().control("POST", QStringLiteral("/sessions/end"), end));
            QTRY_VERIFY(c.sessionEnded());
            break;
        }
        case LeftDuring::tokenFetch: {
            QJsonObject slow = object(R"({"method":"GET","path":"/rtc/token","delayMs":800})");
            awaitTask(standin().script(slow));
            joinA.emplace(c.joinSession(kLiveChannel, role, kLiveSessionId));
            QTRY_VERIFY(!awaitTask(standin().requests(QStringLiteral("/rtc/token"))).isEmpty());
            QVERIFY(p.rtc.calls.isEmpty());
            break;
        }
        case LeftDuring::mediaJoin:
            p.rtc.holdJoin();
            joinA.emplace(c.joinSession(kLiveChannel, role, kLiveSessionId));
            QTRY_COMPARE(p.rtc.callsOf(QStringLiteral("joinChannel")).size(), 1);
            break;
        case LeftDuring::channelJoin: {
            QJsonObject delay = object(R"({"delayMs":2500})");
            awaitTask(standin().control("POST", QStringLiteral("/sessions/join-delay"), delay));
            joinA.emplace(c.joinSession(kLiveChannel, role, kLiveSessionId));
            // The room has A's join and holds its answer.
            const auto held = [&] {
                return awaitTask(standin().control("GET", QStringLiteral("/sessions/join-delay")))
                           .toObject()
                           .value(QStringLiteral("pending"))
                           .toInt() == 0;
            };
            QTRY_VERIFY(held());
            break;
        }
        }
        awaitTask(c.leaveSession());
        QVERIFY(!c.sessionId());
        QVERIFY(!c.sessionEnded());
        if (leftDuring == LeftDuring::mediaJoin) {
            // The media room completes A's connection only now; it is left at once and A's join goes no further.
            p.rtc.holdJoin(false);
            p.rtc.releaseJoin();
            awaitTask(std::move(*joinA));
            joinA.reset();
        }

        // Class B. Nothing may say "ended" while it opens, and it is in class afterwards.
        bool sawEnded = false;
        QObject::connect(&c, &ClassroomProvider::changed, &c, [&] { sawEnded = sawEnded || c.sessionEnded(); });
        p.join(role, kOtherSessionId, kOtherChannel);
        const quint64 visitB = c.visitSerial();
        QVERIFY(c.inClass(visitB));
        QCOMPARE(c.sessionId(), std::optional<QString>(kOtherSessionId));
        QCOMPARE(p.rtc.lastToken.isEmpty(), false);
        const QString tokenB = p.rtc.lastToken;

        // A's join, wherever it waited, ends quietly: a late token, a late time-out of the room's answer.
        if (joinA) {
            awaitTask(std::move(*joinA));
            QTRY_COMPARE(c.pendingWork(), 0);
        }
        QVERIFY(!sawEnded);
        QVERIFY(c.inClass(visitB));
        QCOMPARE(c.sessionId(), std::optional<QString>(kOtherSessionId));
        QVERIFY(p.socket->isConnected());
        // The media room is B's: joined with B's token last, and A's attempts all left.
        QVERIFY(p.rtc.joined);
        QCOMPARE(p.rtc.lastToken, tokenB);
        QCOMPARE(p.rtc.callsOf(QStringLiteral("joinChannel")).last(), QStringLiteral("joinChannel:") + tokenB);
        // The teacher went on the air in B, and in A only once A's media room had been joined (the channel join
        // comes after that).
        const qsizetype publishedA =
            leftDuring == LeftDuring::serverEnded || leftDuring == LeftDuring::channelJoin ? 1 : 0;
        QCOMPARE(p.rtc.calls.count(QStringLiteral("setLocalAudioEnabled:true")), teacher ? publishedA + 1 : 0);
        QCOMPARE(p.rtc.calls.count(QStringLiteral("setLocalVideoEnabled:true")), teacher ? publishedA + 1 : 0);
        if (teacher)
            QVERIFY(p.rtc.audioOn && p.rtc.videoOn);
        else
            QVERIFY(!p.rtc.audioOn && !p.rtc.videoOn);
        // A student is no longer in A's room on the server.
        if (!teacher) {
            const QJsonObject stateA =
                awaitTask(standin().control("GET", QStringLiteral("/sessions/state?sessionId=") + kLiveSessionId))
                    .toObject();
            for (const QJsonValue& entry : stateA.value(QStringLiteral("roster")).toArray())
                QVERIFY(entry.toObject().value(QStringLiteral("userId")).toString() != kStudentUserId);
        }

        // Each of B's events applies once; A's events apply to nothing.
        QJsonObject strokes;
        strokes.insert(QStringLiteral("sessionId"), kOtherSessionId);
        strokes.insert(QStringLiteral("strokes"), QJsonArray{object(R"({"id":"b-1","points":[0.1,0.1,0.2,0.2]})")});
        push(me, QStringLiteral("board:stroke"), strokes);
        QJsonObject endOfA;
        endOfA.insert(QStringLiteral("sessionId"), kLiveSessionId);
        push(me, QStringLiteral("session:ended"), endOfA);
        QJsonObject page;
        page.insert(QStringLiteral("sessionId"), kOtherSessionId);
        page.insert(QStringLiteral("page"), 3);
        push(me, QStringLiteral("board:page"), page);
        QTRY_COMPARE(c.pdfPage(), 3);
        QCOMPARE(c.strokes().size(), 1);
        QVERIFY(!c.sessionEnded());
        QVERIFY(!sawEnded);
    }

    // The newest violations are kept, the oldest fall off, and the count goes on.
    void theViolationListKeepsTheNewest() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        teacher.join(ClassroomRole::teacher);
        ClassroomProvider& t = *teacher.classroom;
        const int sent = int(ClassRoomState::kViolationsKept) + 5;
        for (int i = 0; i < sent; ++i) {
            QJsonObject violation;
            violation.insert(QStringLiteral("sessionId"), kLiveSessionId);
            violation.insert(QStringLiteral("subject"), QString::number(i));
            push(kTeacherUserId, QStringLiteral("session:violation"), violation);
        }
        QTRY_COMPARE(t.violationCount(), sent);
        QCOMPARE(t.violations().size(), ClassRoomState::kViolationsKept);
        QCOMPARE(t.violations().first().value(QStringLiteral("subject")).toString(), QString::number(sent - 1));
        QCOMPARE(t.violations().last().value(QStringLiteral("subject")).toString(), QString::number(5));
    }

    // Whichever way the media room is missing (no client here, or a media server that refuses, cannot be
    // reached or does not answer), the class goes on without audio and video; the token fetch still decides.
    void aMediaServerDownLeavesTheClassGoing_data() {
        QTest::addColumn<RtcException::Kind>("kind");
        QTest::newRow("no room client") << RtcException::Kind::unavailable;
        QTest::newRow("refused") << RtcException::Kind::refused;
        QTest::newRow("unreachable") << RtcException::Kind::unreachable;
        QTest::newRow("no answer") << RtcException::Kind::timeout;
        QTest::newRow("failed") << RtcException::Kind::failed;
    }
    void aMediaServerDownLeavesTheClassGoing() {
        QFETCH(RtcException::Kind, kind);
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.rtc.failNext(QStringLiteral("joinChannel"),
                             std::make_exception_ptr(RtcException(kind, QStringLiteral("down on cue"))));
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;
        QVERIFY(s.mediaUnavailable());
        QVERIFY(s.inClass(s.visitSerial()));
        QVERIFY(!s.remoteVideoView(*s.teacherUid()));
        // The board still reaches the student.
        teacher.classroom->setBoardMode(BoardMode::whiteboard);
        QTRY_COMPARE(s.boardMode(), BoardMode::whiteboard);
        // The next class starts afresh.
        awaitTask(s.leaveSession());
        student.join(ClassroomRole::student, kOtherSessionId, kOtherChannel);
        QVERIFY(!s.mediaUnavailable());
    }

    void aTokenFailureStillFailsTheJoin() {
        QJsonObject fault = object(R"({"method":"GET","path":"/rtc/token","status":503})");
        awaitTask(standin().script(fault));
        ClassroomParticipant student(standin(), Who::student);
        QVERIFY(failureOf(student.classroom->joinSession(kLiveChannel, ClassroomRole::student, kLiveSessionId)) !=
                QStringLiteral("(no failure)"));
        QVERIFY(student.rtc.callsOf(QStringLiteral("joinChannel")).isEmpty());
        QVERIFY(!student.classroom->inClass(student.classroom->visitSerial()));
    }

    // After the link drops the channel re-joins on its own and the board is taken again from the answer.
    void aDroppedLinkRejoinsTheRoom() {
        ClassroomParticipant teacher(standin(), Who::teacher);
        ClassroomParticipant student(standin(), Who::student);
        teacher.join(ClassroomRole::teacher);
        student.join(ClassroomRole::student);
        teacher.classroom->setBoardMode(BoardMode::whiteboard);
        QTRY_COMPARE(student.classroom->boardMode(), BoardMode::whiteboard);
        awaitTask(standin().dropClassroomLinks());
        // Drawn while the student is away: it comes back with the re-join's snapshot.
        teacher.classroom->addStroke(stroke(QStringLiteral("while-away"), {0.4, 0.4, 0.6, 0.6}));
        QTRY_COMPARE_WITH_TIMEOUT(student.classroom->strokes().size(), 1, 10000);
        QCOMPARE(student.classroom->strokes().first().id, QStringLiteral("while-away"));
    }
};

QTEST_MAIN(TestClassroomE2e)
#include "tst_classroom_e2e.moc"
