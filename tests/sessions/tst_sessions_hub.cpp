// Class-session records, the sessions hub and the sessions directory against a scripted server: what the
// records accept and refuse, what each load asks for and keeps, and the answers that must not reach the hub.

#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/services/http_sessions_directory_service_impl.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "tests/support/api_fixture.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kSessions = QStringLiteral("/sessions/mine");
const QString kExams = QStringLiteral("/exam-engine/available");
const QString kMe = QStringLiteral("/teachers/me");
const QString kTeaching = QStringLiteral("/programs/teaching");

// A complete record that ClassSessionModel accepts. The malformed-record rows start from it and
// change a single member, so every member here has to stay valid or those rows would fail for the
// wrong reason.
QJsonObject session(const QString& id, const QString& status = QStringLiteral("SCHEDULED"), int block = 1) {
    QJsonObject user;
    user.insert(QStringLiteral("displayName"), QStringLiteral("أ. خالد"));
    QJsonObject teacher;
    teacher.insert(QStringLiteral("id"), QStringLiteral("t-1"));
    teacher.insert(QStringLiteral("user"), user);
    QJsonObject program;
    program.insert(QStringLiteral("title"), QStringLiteral("رياضيات السابع"));
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("subject"), QStringLiteral("الرياضيات"));
    json.insert(QStringLiteral("startTime"), QStringLiteral("2026-12-15T10:00:00.000Z"));
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("quadrantBlock"), block);
    // The channel follows the id, so "s-1" gets "room-s-1" and two records never share one unless
    // their ids are equal.
    json.insert(QStringLiteral("agoraChannel"), QString(QStringLiteral("room-") + id));
    json.insert(QStringLiteral("programId"), QStringLiteral("p-1"));
    json.insert(QStringLiteral("teacher"), teacher);
    json.insert(QStringLiteral("program"), program);
    return json;
}

// With no second argument the attemptId member is left out altogether, which is an exam not yet
// begun rather than one with a null attempt.
QJsonObject exam(const QString& id, const QJsonValue& attempt = QJsonValue::Undefined) {
    QJsonObject json;
    json.insert(QStringLiteral("examId"), id);
    json.insert(QStringLiteral("title"), QStringLiteral("اختبار"));
    json.insert(QStringLiteral("subject"), QStringLiteral("العلوم"));
    json.insert(QStringLiteral("teacherName"), QStringLiteral("أ. خالد"));
    // A fraction where a count belongs: the reader cuts it, so 8.9 becomes 8 and not 9.
    json.insert(QStringLiteral("questionCount"), 8.9);
    if (!attempt.isUndefined())
        json.insert(QStringLiteral("attemptId"), attempt);
    return json;
}

// Mixes the forms a number can arrive in: the earnings are a numeric text, the students a word
// that is no number, and the balance a plain number. Passing Undefined leaves isApproved out.
QJsonObject teacherSelf(const QJsonValue& approved) {
    QJsonObject json;
    json.insert(QStringLiteral("name"), QStringLiteral("أ. خالد"));
    json.insert(QStringLiteral("displayedEarnings"), QStringLiteral("1250.5"));
    json.insert(QStringLiteral("activeStudents"), QStringLiteral("ثلاثون"));
    json.insert(QStringLiteral("withdrawableBalance"), 800);
    if (!approved.isUndefined())
        json.insert(QStringLiteral("isApproved"), approved);
    return json;
}

// Takes the object by value, so the caller's record stays whole and can serve the next row.
QJsonObject without(QJsonObject json, const QString& key) {
    json.remove(key);
    return json;
}

// Also works on a copy; insert replaces a member that is already there, so this both adds and
// overwrites.
QJsonObject with(QJsonObject json, const QString& key, const QJsonValue& value) {
    json.insert(key, value);
    return json;
}
} // namespace

// Every slot gets its own scripted server and hub. A test registers answers by method and path,
// starts a load, then checks the hub's state together with the requests the server received.
class TestSessionsHub : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> _fixture;
    // Built on the fixture's api, so it is declared after the fixture and reset before it.
    std::unique_ptr<SessionsHubProvider> _hub;

    HttpFake& server() { return *_fixture->server; }

    // Scripts the two lists a student load reads. The arrays are captured by value because the
    // handlers run long after this call has returned. Tests register a path again to change its
    // answer in the middle of a run.
    void serveStudent(QJsonArray sessions, QJsonArray exams) {
        server().on("GET", kSessions, [sessions](const HttpFake::Request&) { return HttpFake::data(sessions); });
        server().on("GET", kExams, [exams](const HttpFake::Request&) { return HttpFake::data(exams); });
    }

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<ApiFixture>();
        _hub = std::make_unique<SessionsHubProvider>(*_fixture->api);
    }
    void cleanup() {
        // The hub goes first, since it uses the api that the fixture owns.
        _hub.reset();
        _fixture.reset();
    }

    void sessionRecordReadsNestedMembersAndDefaults() {
        const ClassSessionModel full =
            ClassSessionModel::fromJson(session(QStringLiteral("s-1"), QStringLiteral("LIVE")));
        QCOMPARE(full.teacherName, QStringLiteral("أ. خالد"));
        QCOMPARE(full.teacherId, QStringLiteral("t-1"));
        QCOMPARE(full.programTitle, QStringLiteral("رياضيات السابع"));
        // The trailing Z makes the parsed time UTC, so it is compared with ten o'clock UTC
        // whatever the machine's zone.
        QCOMPARE(full.startTime, QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
        QVERIFY(full.isLive);

        // The smallest record that is accepted: id, subject, startTime and status. Its start has a
        // zone offset instead of Z, which must parse too.
        QJsonObject bare;
        bare.insert(QStringLiteral("id"), QStringLiteral("s-2"));
        bare.insert(QStringLiteral("subject"), QStringLiteral("العلوم"));
        bare.insert(QStringLiteral("startTime"), QStringLiteral("2026-12-16T08:30:00+03:00"));
        bare.insert(QStringLiteral("status"), QStringLiteral("live"));
        const ClassSessionModel minimal = ClassSessionModel::fromJson(bare);
        QVERIFY(!minimal.isLive); // only "LIVE" runs
        // Missing members get defaults: block 1 and a general word for the teacher's name. The
        // optional ones stay unset, so a view can tell "not given" from an empty text.
        QCOMPARE(minimal.quadrantBlock, 1);
        QCOMPARE(minimal.teacherName, QStringLiteral("مدرس"));
        QVERIFY(!minimal.programTitle && !minimal.agoraChannel && !minimal.teacherId);

        QJsonObject teacherWithoutUser;
        teacherWithoutUser.insert(QStringLiteral("id"), QStringLiteral("t-9"));
        // A teacher object without a user is incomplete, not malformed, and falls back to the same
        // default name. A user of the wrong type fails, as the "user a list" row shows.
        QCOMPARE(ClassSessionModel::fromJson(with(bare, QStringLiteral("teacher"), teacherWithoutUser)).teacherName,
                 QStringLiteral("مدرس"));
    }

    void malformedSessionRecordFails_data() {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject good = session(QStringLiteral("s-1"));
        // A missing required member and one of the wrong type fail alike; the reader does not fill
        // in a default for id, subject or startTime.
        QTest::newRow("no id") << without(good, QStringLiteral("id"));
        // No conversion takes place: the number 7 is refused instead of being read as the text
        // "7".
        QTest::newRow("numeric id") << with(good, QStringLiteral("id"), 7);
        QTest::newRow("no subject") << without(good, QStringLiteral("subject"));
        QTest::newRow("no start") << without(good, QStringLiteral("startTime"));
        QTest::newRow("start not a date") << with(good, QStringLiteral("startTime"), QStringLiteral("غداً"));
        // The optional members may be absent, but once present they must have the right type. A
        // plain name in place of the teacher object is not taken as the name.
        QTest::newRow("teacher a text") << with(good, QStringLiteral("teacher"), QStringLiteral("أ. خالد"));
        QTest::newRow("user a list") << with(good, QStringLiteral("teacher"),
                                             QJsonObject{{QStringLiteral("user"), QJsonArray()}});
        QTest::newRow("program a number") << with(good, QStringLiteral("program"), 3);
        QTest::newRow("block a text") << with(good, QStringLiteral("quadrantBlock"), QStringLiteral("2"));
        // A fraction is refused, not cut to 1. Teacher programs and exams do cut theirs, so the
        // two ways of reading numbers must not be merged.
        QTest::newRow("block a fraction") << with(good, QStringLiteral("quadrantBlock"), 1.5);
        QTest::newRow("channel a number") << with(good, QStringLiteral("agoraChannel"), 12);
        QTest::newRow("isLocked a text") << with(good, QStringLiteral("isLocked"), QStringLiteral("true"));
        QTest::newRow("child id a number") << with(good, QStringLiteral("studentChildId"), 4);
    }
    void malformedSessionRecordFails() {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, ClassSessionModel::fromJson(json));
    }

    void teacherRecordsReadLeniently() {
        const TeacherSelf self = TeacherSelf::fromJson(teacherSelf(QStringLiteral("true")));
        // Amounts are held in minor units, a hundred to one: the text "1250.5" gives 125050, and
        // the number 800 below gives 80000.
        QCOMPARE(self.displayedEarnings.minor(), 125050);
        // A count given as a word reads as 0 and does not fail the record.
        QCOMPARE(self.activeStudents, 0);
        QCOMPARE(self.withdrawableBalance.minor(), 80000);
        QVERIFY(!self.isApproved); // the text "true" is not the value true
        QVERIFY(!self.referralCode);

        QJsonObject program;
        program.insert(QStringLiteral("id"), QStringLiteral("p-1"));
        // A number among the subjects is turned into text, 7 into "7", instead of being dropped or
        // failing the program.
        program.insert(QStringLiteral("subjects"), QJsonArray{QStringLiteral("الرياضيات"), 7});
        program.insert(QStringLiteral("maxStudents"), 30.7);
        const TeacherProgram read = TeacherProgram::fromJson(program);
        QCOMPARE(read.subjects, (QStringList{QStringLiteral("الرياضيات"), QStringLiteral("7")}));
        // Cut, not rounded: 30.7 students are 30. The absent enrolledCount beside it reads as 0.
        QCOMPARE(read.maxStudents, 30);
        QCOMPARE(read.enrolledCount, 0);

        QCOMPARE(AvailableExam::fromJson(exam(QStringLiteral("e-1"))).questionCount, 8);
        QVERIFY(!AvailableExam::fromJson(exam(QStringLiteral("e-1"))).attemptId);
        QCOMPARE(AvailableExam::fromJson(exam(QStringLiteral("e-1"), QStringLiteral("a-1"))).attemptId,
                 QStringLiteral("a-1"));
    }

    // The teacher's amounts are money: lenient about texts as the numbers beside them, but a value no amount can
    // have fails the record rather than showing a made-up figure.
    void teacherAmounts_data() {
        QTest::addColumn<QJsonValue>("earnings");
        QTest::addColumn<qint64>("minor"); // -1: the record fails
        QTest::newRow("number") << QJsonValue(1250.5) << qint64(125050);
        // Spaces around a numeric text are ignored.
        QTest::newRow("text") << QJsonValue(QStringLiteral(" 1250.5 ")) << qint64(125050);
        // The double sum is slightly more than 0.3, so its hundredfold is not a whole number; it
        // must still come out as exactly 30 minor units instead of being refused for the tiny
        // remainder.
        QTest::newRow("binary fraction") << QJsonValue(0.1 + 0.2) << qint64(30);
        // Text that is no number reads as 0, like a null or absent amount. The texts "Infinity"
        // and "NaN" further down fail the record instead.
        QTest::newRow("text of letters") << QJsonValue(QStringLiteral("كثير")) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("negative") << QJsonValue(-5) << qint64(-1);
        QTest::newRow("negative text") << QJsonValue(QStringLiteral("-5")) << qint64(-1);
        QTest::newRow("infinite text") << QJsonValue(QStringLiteral("Infinity")) << qint64(-1);
        QTest::newRow("NaN text") << QJsonValue(QStringLiteral("NaN")) << qint64(-1);
        // Far beyond what the 64-bit minor amount can hold, so it has to be refused before any
        // conversion could overflow.
        QTest::newRow("absurd") << QJsonValue(1e300) << qint64(-1);
        // A value of another kind, boolean or list, fails, although null and absent are taken as
        // 0.
        QTest::newRow("boolean") << QJsonValue(true) << qint64(-1);
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << qint64(-1);
    }
    void teacherAmounts() {
        QFETCH(QJsonValue, earnings);
        QFETCH(qint64, minor);
        // The default earnings are taken out first and put back only for a defined value, so the
        // "absent" row really runs without the member.
        QJsonObject json = without(teacherSelf(true), QStringLiteral("displayedEarnings"));
        if (!earnings.isUndefined())
            json.insert(QStringLiteral("displayedEarnings"), earnings);
        // -1 is free to mark failure, because a negative amount is itself refused and can never be
        // an expected result.
        if (minor < 0) {
            QVERIFY_THROWS_EXCEPTION(ApiFormatError, TeacherSelf::fromJson(json));
            return;
        }
        QCOMPARE(TeacherSelf::fromJson(json).displayedEarnings.minor(), minor);
    }

    void studentLoadReadsSessionsThenExams() {
        serveStudent({session(QStringLiteral("s-1"), QStringLiteral("LIVE")), session(QStringLiteral("s-2"))},
                     {exam(QStringLiteral("e-1"), QStringLiteral("a-1")), exam(QStringLiteral("e-2"))});
        // The spy is connected before the load starts, otherwise the first of the two signals
        // would be missed.
        QSignalSpy changed(_hub.get(), &SessionsHubProvider::changed);
        _hub->ensureLoaded(QStringLiteral("u-1"), false);
        // ensureLoaded does not wait for the server: it returns with the load under way and
        // isLoading already true, so the end has to be polled for.
        QVERIFY(_hub->isLoading());
        QTRY_VERIFY(!_hub->isLoading());
        QVERIFY(_hub->isLoaded());
        QVERIFY(!_hub->error());
        QCOMPARE(_hub->sessions().size(), 2);
        QCOMPARE(_hub->exams().size(), 2);
        // No signal comes between the two lists: a listener sees the start and the finished
        // result, never sessions without their exams.
        QCOMPARE(changed.count(), 2); // loading, then done
        // Paged list: the client asked for pages; the exams come in one request.
        QCOMPARE(server().requestsTo("GET", kSessions).first().query.queryItemValue(QStringLiteral("page")),
                 QStringLiteral("1"));
        QVERIFY(!server().requestsTo("GET", kExams).first().query.hasQueryItem(QStringLiteral("page")));
        QVERIFY(server().requests.first().path == kSessions);

        // The same user again: nothing new is asked.
        _hub->ensureLoaded(QStringLiteral("u-1"), false);
        QCOMPARE(server().count("GET", kSessions), 1);
    }

    // A malformed record fails the whole load: nothing of that list is kept, the error is set.
    void malformedRecordFailsTheWholeLoad() {
        // The first record is valid and comes before the bad one, so an empty list afterwards
        // shows that a good record is not kept on its own.
        serveStudent({session(QStringLiteral("s-1")), without(session(QStringLiteral("s-2")), QStringLiteral("id"))},
                     {});
        awaitTask(_hub->loadStudent());
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(!_hub->isLoaded());
        // A format error is shown as the general message, not as the parser's own words.
        QCOMPARE(_hub->error(), QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى."));
        // Exams are asked for only after the sessions have been read, so the failure ends the load
        // before that request.
        QCOMPARE(server().count("GET", kExams), 0);

        // A list element that is not an object fails it the same way.
        serveStudent({session(QStringLiteral("s-1")), QStringLiteral("s-2")}, {});
        awaitTask(_hub->loadStudent());
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(_hub->error());
    }

    void examFailureKeepsTheNewSessions() {
        serveStudent({session(QStringLiteral("s-1"))}, {});
        // Registered after serveStudent, so it takes the place of the empty exam list set up
        // there.
        server().onJson("GET", kExams, 500, QJsonObject{{QStringLiteral("message"), QStringLiteral("تعطل الخادم")}});
        awaitTask(_hub->loadStudent());
        // The sessions arrived before the exams failed and are kept. isLoaded still stays false,
        // since it stands for the whole load and not for one list.
        QCOMPARE(_hub->sessions().size(), 1);
        // Unlike a malformed record, a refusal that carries a message is shown in the server's own
        // words.
        QCOMPARE(_hub->error(), QStringLiteral("تعطل الخادم"));
        QVERIFY(!_hub->isLoaded());
        QVERIFY(!_hub->isLoading());
    }

    void teacherLoadDependsOnApproval_data() {
        QTest::addColumn<QJsonValue>("approved");
        QTest::addColumn<bool>("asksForMore");
        QTest::newRow("approved") << QJsonValue(true) << true;
        // Approval must be the boolean true. A missing member, false and the text "true" all count
        // as not approved.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text true") << QJsonValue(QStringLiteral("true")) << false;
    }
    void teacherLoadDependsOnApproval() {
        QFETCH(QJsonValue, approved);
        QFETCH(bool, asksForMore);
        // approved is captured by value, because the handler outlives the statement that registers
        // it.
        server().on("GET", kMe, [approved](const HttpFake::Request&) { return HttpFake::data(teacherSelf(approved)); });
        QJsonObject program;
        program.insert(QStringLiteral("id"), QStringLiteral("p-1"));
        server().onJson("GET", kTeaching, 200, QJsonObject{{QStringLiteral("data"), QJsonArray{program}}});
        server().onJson("GET", kSessions, 200,
                        QJsonObject{{QStringLiteral("data"), QJsonArray{session(QStringLiteral("s-1"))}}});
        _hub->ensureLoaded(QStringLiteral("t-1"), true);
        // An unapproved teacher's load also ends as loaded, with the profile alone: having nothing
        // more to ask for is not an error.
        QTRY_VERIFY(_hub->isLoaded());
        QCOMPARE(_hub->teacherProfile().name, QStringLiteral("أ. خالد"));
        // The profile is read first and decides about the rest: programs and sessions are
        // requested once each when approved, and not at all otherwise.
        QCOMPARE(server().count("GET", kTeaching), asksForMore ? 1 : 0);
        QCOMPARE(server().count("GET", kSessions), asksForMore ? 1 : 0);
        QCOMPARE(_hub->programs().size(), asksForMore ? 1 : 0);
        QCOMPARE(_hub->sessions().size(), asksForMore ? 1 : 0);
    }

    void anotherUserDropsTheFormerData() {
        serveStudent({session(QStringLiteral("s-1"))}, {exam(QStringLiteral("e-1"))});
        _hub->ensureLoaded(QStringLiteral("u-1"), false);
        QTRY_VERIFY(_hub->isLoaded());
        server().on("GET", kSessions, [](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(QJsonArray());
            // The delay leaves a gap between the change of user and the answer, in which the next
            // checks run.
            reply.delay = 100ms;
            return reply;
        });
        _hub->ensureLoaded(QStringLiteral("u-2"), false);
        // Dropped before the new user's answer arrives.
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(_hub->exams().isEmpty());
        QVERIFY(!_hub->isLoaded());
        QCOMPARE(_hub->userId(), QStringLiteral("u-2"));
        QTRY_VERIFY(_hub->isLoaded());
    }

    // Sign-out while a load is under way: its late answer must not show up for the next user.
    void lateAnswerAfterResetIsDropped() {
        server().on("GET", kSessions, [](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(QJsonArray{session(QStringLiteral("s-old"))});
            reply.delay = 150ms;
            return reply;
        });
        server().onJson("GET", kExams, 200, QJsonObject{{QStringLiteral("data"), QJsonArray()}});
        auto load = _hub->loadStudent();
        // The reset comes while the sessions request is still out, and isLoading drops at once
        // instead of waiting for the delayed answer.
        _hub->reset();
        QVERIFY(!_hub->isLoading());
        // The abandoned load still runs to its end. It has to be awaited, or the checks below
        // would pass simply because the answer had not arrived yet.
        awaitTask(std::move(load));
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(!_hub->isLoaded());
        // The late end of the old load must not disturb the loading state that the reset has
        // already settled.
        QVERIFY(!_hub->isLoading());
        QVERIFY(!_hub->userId());
    }

    // Every end of a session (the account menu and a gate's sign-out both sign out; expiry clears the session)
    // forgets the user's lists at once, and a load still on its way for that user lands nowhere.
    void everyEndOfASessionResetsTheHub_data() {
        QTest::addColumn<bool>("expiry");
        QTest::newRow("sign-out (account menu, gate)") << false;
        QTest::newRow("session expiry") << true;
    }
    void everyEndOfASessionResetsTheHub() {
        QFETCH(bool, expiry);
        AuthFixture account;
        // Puts the account straight into the signed-in state of a student, without going through a
        // login.
        account.auth->applyForTesting(AuthStatus::authenticated, UserRole::student, false, true);
        // From here on the hub listens to the account; the test never calls reset itself, so
        // anything emptied below comes from the account's change.
        _hub->followAuth(*account.auth);
        serveStudent({session(QStringLiteral("s-1"))}, {});
        _hub->ensureLoaded(QStringLiteral("u-1"), false);
        QTRY_VERIFY(_hub->isLoaded());
        // Leaves a mark for "s-1" that is not part of the lists, to show further down that it is
        // forgotten with them.
        _hub->noteClassEntered(QStringLiteral("s-1"));

        // A reload under way when the session ends.
        server().on("GET", kSessions, [](const HttpFake::Request&) {
            HttpFake::Reply reply = HttpFake::data(QJsonArray{session(QStringLiteral("s-late"))});
            reply.delay = 150ms;
            return reply;
        });
        // Started but not awaited, so the session ends while this request is delayed.
        auto reload = _hub->retry();
        if (expiry)
            awaitTask(account.auth->handleSessionExpired());
        else
            awaitTask(account.auth->logout());
        // These checks come before the reload is awaited: the hub is emptied by the end of the
        // session itself, not by some later answer.
        QVERIFY(!_hub->userId());
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(!_hub->isLoaded());
        QVERIFY(!_hub->isLoading());
        QVERIFY(!_hub->takeClassEntered(QStringLiteral("s-1")));
        // Now "s-late" has had its chance to arrive; the hub must still be empty and not loaded.
        awaitTask(std::move(reload));
        QVERIFY(_hub->sessions().isEmpty());
        QVERIFY(!_hub->isLoaded());
    }

    void overlappingLoadsEndTogether() {
        serveStudent({session(QStringLiteral("s-1"))}, {});
        auto first = _hub->loadStudent();
        // The second call does not join the first: each sends its own sessions request, hence the
        // count of 2 below. With both finished, isLoading must be back to false and not stuck
        // because the loads overlapped.
        auto second = _hub->loadStudent();
        QVERIFY(_hub->isLoading());
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QVERIFY(!_hub->isLoading());
        QCOMPARE(server().count("GET", kSessions), 2);
    }

    void startClassUsesTheCreatedSessionWhenGoLiveIsEmpty() {
        server().on("POST", QStringLiteral("/sessions"),
                    [](const HttpFake::Request&) { return HttpFake::data(session(QStringLiteral("s-new"))); });
        // The go-live answer holds no session, so the returned one can only come from the creation
        // request before it.
        server().onJson("POST", QStringLiteral("/sessions/s-new/go-live"), 200, QJsonObject{});
        // Not approved, so the reload after the start ends with the profile and needs no scripted
        // answer for the programs.
        server().on("GET", kMe, [](const HttpFake::Request&) { return HttpFake::data(teacherSelf(false)); });
        TeacherProgram program;
        program.id = QStringLiteral("p-1");
        // A lower bound for the start time sent, taken just before the call and moved back by 1 ms
        // to leave a margin for comparing at millisecond precision.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const ClassSessionModel started = awaitTask(_hub->startClass(program, QStringLiteral("الرياضيات")));
        QCOMPARE(started.id, QStringLiteral("s-new"));
        QCOMPARE(server().count("POST", QStringLiteral("/sessions/s-new/go-live")), 1);
        QCOMPARE(server().count("GET", kMe), 1); // the teacher data reloads afterwards

        const QJsonObject body = server().requestsTo("POST", QStringLiteral("/sessions")).first().json().toObject();
        // The exact member count makes any extra member sent to the server show up here.
        QCOMPARE(body.keys().size(), 4);
        QCOMPARE(body.value(QStringLiteral("programId")).toString(), QStringLiteral("p-1"));
        QCOMPARE(body.value(QStringLiteral("quadrantBlock")).toInt(), 1);
        const QString start = body.value(QStringLiteral("startTime")).toString();
        // The start must be sent in UTC with exactly three digits of milliseconds and a closing Z;
        // a local time or an offset such as +03:00 would not match.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(start)
                     .hasMatch(),
                 qPrintable(start));
        QVERIFY(QDateTime::fromString(start, Qt::ISODateWithMs) >= before);
    }

    void teacherOperationsPassTheServerRefusalOn() {
        server().onJson("POST", QStringLiteral("/sessions/s-1/complete"), 403,
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("هذه الحصة ليست من حصصك.")}});
        try {
            awaitTask(_hub->endClass(QStringLiteral("s-1")));
            // Reached only when endClass returns normally; without it, a refusal that got lost
            // would let the test pass.
            QFAIL("endClass should fail");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 403);
        }
        // A refused operation does not reload the teacher data, as a successful start does, and
        // leaves the hub's error unset: the refusal goes to the caller alone.
        QCOMPARE(server().count("GET", kMe), 0);
        QVERIFY(!_hub->error());
    }

    void directoryKeepsTheAskedBlock() {
        // The scripted answer holds all three sessions whatever block is asked for, so leaving out
        // "a" of block 1 is the work of the directory service.
        server().onJson(
            "GET", QStringLiteral("/supervisor/classes"), 200,
            QJsonObject{{QStringLiteral("data"), QJsonArray{session(QStringLiteral("a"), QStringLiteral("LIVE"), 1),
                                                            session(QStringLiteral("b"), QStringLiteral("LIVE"), 2),
                                                            session(QStringLiteral("c"), QStringLiteral("LIVE"), 2)}}});
        HttpSessionsDirectoryServiceImpl directory(*_fixture->api);
        const auto block2 = awaitTask(directory.fetchLiveSessions(2));
        QCOMPARE(block2.size(), 2);
        QCOMPARE(block2.at(0).id, QStringLiteral("b"));
        // Without a block nothing is filtered and all three are returned.
        QCOMPARE(awaitTask(directory.fetchLiveSessions(std::nullopt)).size(), 3);
        // This list comes in one request without a page, unlike the student's own sessions.
        QVERIFY(!server().requests.first().query.hasQueryItem(QStringLiteral("page")));
    }

    void listModelsFollowTheHub() {
        ClassSessionListModel sessions(*_hub);
        AvailableExamListModel exams(*_hub);
        // The testers are attached before the load, so they check the models' signals during the
        // filling and during the reset, where a wrong order of notifications would break a view.
        QAbstractItemModelTester sessionsTester(&sessions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester examsTester(&exams, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A record without a program, for the heading that has no title to show.
        QJsonObject untitled = without(session(QStringLiteral("s-2")), QStringLiteral("program"));
        serveStudent({session(QStringLiteral("s-1"), QStringLiteral("LIVE")), untitled},
                     {exam(QStringLiteral("e-1"), QStringLiteral("a-1")), exam(QStringLiteral("e-2"))});
        awaitTask(_hub->loadStudent());
        QCOMPARE(sessions.rowCount(), 2);
        // Subject and title are each wrapped in U+2068 and U+2069, a first-strong isolate and its
        // end. Each part then finds its own writing direction, and a part in another script cannot
        // reorder the other or the dash between them.
        QCOMPARE(sessions.index(0).data(ClassSessionListModel::HeadingRole).toString(),
                 QChar(0x2068) + QStringLiteral("الرياضيات") + QChar(0x2069) + QStringLiteral(" — ") + QChar(0x2068) +
                     QStringLiteral("رياضيات السابع") + QChar(0x2069));
        // With no program title the subject stands alone, without the dash or the isolates.
        QCOMPARE(sessions.index(1).data(ClassSessionListModel::HeadingRole).toString(), QStringLiteral("الرياضيات"));
        QVERIFY(sessions.index(0).data(ClassSessionListModel::IsLiveRole).toBool());
        QCOMPARE(exams.index(0).data(AvailableExamListModel::AttemptIdRole).toString(), QStringLiteral("a-1"));
        // An exam without an attempt gives a null value, not an empty text, so a view can tell a
        // fresh exam from one to be resumed.
        QVERIFY(exams.index(1).data(AvailableExamListModel::AttemptIdRole).isNull());
        // The models are not told anything directly; they must empty themselves when the hub does.
        _hub->reset();
        QCOMPARE(sessions.rowCount(), 0);
        QCOMPARE(exams.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSessionsHub)
#include "tst_sessions_hub.moc"
