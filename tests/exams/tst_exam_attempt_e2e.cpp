// A weekly exam attempt against the platform stand-in's exam engine: start, resume, answers, the countdown,
// termination with its local mark and retries, and records the page cannot use. Durations are shortened.

#include "features/exams/services/exam_engine_service.h"
#include "features/exams/state/exam_attempt.h"
#include "tests/support/await_task.h"
#include "tests/support/standin.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPassword = "demo-pass-2025";
// Handed to each attempt by open(). Tests that wait for a tick or a retry count on both values
// staying far below the five seconds a QTRY macro waits by default.
const ExamAttempt::Timing kFast{std::chrono::milliseconds(20), std::chrono::milliseconds(40)};
} // namespace

class TestExamAttemptE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    // Shared with the attempt, so a test can set a violation mark before opening and read it back
    // afterwards through the same storage.
    std::shared_ptr<SecureStorageService> _storage;
    // The attempt receives this object without a share in its ownership, which is why cleanup()
    // drops the attempt first.
    std::unique_ptr<ExamEngineService> _engine;
    // Replaced by open(); a reference that open() returned is valid only until the next open() or
    // cleanup().
    std::unique_ptr<ExamAttempt> _attempt;
    // Appends one entry per exited signal, so comparing the size with 1 also catches a second exit
    // that has arrived by then.
    QList<ExamAttempt::Exit> _exits;
    // Counts changed signals that arrive while the question view is up, not distinct questions:
    // one question can add several. Only a comparison with 0 is meaningful.
    int _questionsShown = 0;

    Standin& standin() { return _fixture->standin; }

    // Logs in through the API and stores the tokens in the client's session. It must run before an
    // attempt is opened, because the engine works through the same client.
    void signInStudent() {
        const auto data = awaitTask(_fixture->client.api.post(
            u"/auth/student/password/login"_s,
            QJsonObject{{u"academicId"_s, u"QRV-100001"_s}, {u"password"_s, QString::fromLatin1(kPassword)}}));
        const QJsonObject tokens = data.value()[u"tokens"_s].toObject();
        awaitTask(_fixture->client.storage.saveSession(tokens[u"accessToken"_s].toString(),
                                                       tokens[u"refreshToken"_s].toString(), u"student"_s,
                                                       u"u-student-1"_s, false));
    }

    // Without an attempt id a new attempt at the exam is started; with one, that attempt is
    // resumed. Returns right after begin(), so callers wait with QTRY for the first record.
    ExamAttempt& open(const QString& examId, std::optional<QString> attemptId) {
        _attempt = std::make_unique<ExamAttempt>(*_engine, _storage, examId, attemptId, kFast);
        // Both signals are connected before begin(), otherwise anything emitted during that call
        // would be lost.
        connect(_attempt.get(), &ExamAttempt::exited, this, [this](ExamAttempt::Exit exit) { _exits << exit; });
        connect(_attempt.get(), &ExamAttempt::changed, this, [this] {
            if (_attempt->view() == ExamAttempt::View::question)
                ++_questionsShown;
        });
        _attempt->begin();
        return *_attempt;
    }

    QJsonObject attemptState(const QString& id) {
        return awaitTask(standin().control("GET", u"/exams/attempts/"_s + id)).toObject();
    }

    QJsonArray requests(const QString& path) { return awaitTask(standin().requests(path)); }

    void fault(const QString& method, const QString& path, int status, QJsonObject body = {}, int times = 1) {
        QJsonObject fault{{u"method"_s, method}, {u"path"_s, path}, {u"status"_s, status}, {u"times"_s, times}};
        if (!body.isEmpty())
            fault.insert(u"body"_s, body);
        awaitTask(standin().script(fault));
    }

private Q_SLOTS:
    // The fixture comes first because the storage and the engine are built on its client, and the
    // sign-in last because it needs that client. The records are cleared here since one test
    // object serves all the tests.
    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _storage = std::make_shared<SecureStorageService>(
            _fixture->client.engine->methodChannel(QString::fromLatin1(engine::channels::secureStorage)));
        _engine = std::make_unique<ExamEngineService>(_fixture->client.api);
        _exits.clear();
        _questionsShown = 0;
        signInStudent();
    }
    // Takes things down in the reverse of the order they were built, so the attempt is gone before
    // the engine, storage and client it works with.
    void cleanup() {
        _attempt.reset();
        _engine.reset();
        _storage.reset();
        _fixture.reset();
    }

    // A new attempt, answered to the end: the last question's button submits, the result follows, the mark goes.
    void newAttemptRunsToItsResult() {
        ExamAttempt& attempt = open(u"e-sci-1"_s, std::nullopt);
        for (int position = 0; position < 8; ++position) {
            // The question can be empty between records, so -1 stands in for it; it equals no
            // position in the loop, and the wait goes on until the expected question arrives.
            QTRY_COMPARE(attempt.question() ? attempt.question()->position : -1, position);
            QCOMPARE(attempt.lastQuestion(), position == 7);
            QVERIFY(attempt.countdownRunning());
            attempt.choose(position == 0 ? 1 : 0); // the first answer is right
            attempt.submit();
            // Checked without returning to the event loop: submit() itself must mark the sending
            // and stop the countdown, so that time cannot run out on a question whose answer is
            // already on its way.
            QVERIFY(attempt.submitting());
            QVERIFY(!attempt.countdownRunning());
        }
        QTRY_COMPARE(_exits.size(), 1);
        QVERIFY(!_exits.first().cancelled);
        QCOMPARE(_exits.first().total, 8);
        QCOMPARE(_exits.first().score, 3); // q1, q3 and q8 have the first or second option right
        // The server chose this attempt's id, so the mark's key is derived from it. The tests with
        // a known id spell the key out, as in weekly_att-math-1.
        QVERIFY(!awaitTask(_storage->hasAssessmentViolation(ExamAttempt::markId(*attempt.attemptId()))));
        QCOMPARE(attemptState(*attempt.attemptId())[u"status"_s].toString(), u"COMPLETED"_s);
    }

    // The way in decides what the page shows first: resume, a marked attempt, a finished one.
    void opening_data() {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("finishedOnServer");
        QTest::addColumn<int>("shownPosition"); // -1: no question ever shown
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("serverStatus");
        // Positions count from 0, so 3 is the fourth question, the one timeOutSendsNoChoice()
        // names e-math-1-q4.
        QTest::newRow("resume at the current question") << false << false << 3 << false << u"IN_PROGRESS"_s;
        QTest::newRow("marked here: stopped and terminated") << true << false << -1 << true << u"TERMINATED"_s;
        QTest::newRow("finished on the server: the result, mark cleared")
            << true << true << -1 << false << u"COMPLETED"_s;
    }
    void opening() {
        QFETCH(bool, marked);
        QFETCH(bool, finishedOnServer);
        QFETCH(int, shownPosition);
        QFETCH(bool, cancelled);
        QFETCH(QString, serverStatus);
        // The mark has to be stored before open(), since it decides how the attempt begins.
        if (marked)
            awaitTask(_storage->markAssessmentViolation(u"weekly_att-math-1"_s));
        if (finishedOnServer)
            fault(u"GET"_s, u"/exam-engine/attempts/att-math-1/current"_s, 200,
                  QJsonObject{{u"data"_s, QJsonObject{{u"finished"_s, true},
                                                      {u"attemptId"_s, u"att-math-1"_s},
                                                      {u"total"_s, 10},
                                                      {u"score"_s, 7},
                                                      {u"passed"_s, true},
                                                      {u"status"_s, u"COMPLETED"_s}}}});
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        if (shownPosition >= 0) {
            QTRY_VERIFY(attempt.question());
            QCOMPARE(attempt.question()->position, shownPosition);
            QCOMPARE(attempt.total(), 10);
            // A range and not an exact value, because ticks may have passed before the wait
            // notices the question.
            QVERIFY(attempt.secondsLeft() > 0 && attempt.secondsLeft() <= 45);
            QVERIFY(attempt.isMonitoring());
        } else {
            QTRY_COMPARE(_exits.size(), 1);
            QCOMPARE(_exits.first().cancelled, cancelled);
            // Waiting for the exit alone would miss a question that appeared briefly before it;
            // the counter catches that.
            QCOMPARE(_questionsShown, 0);
            if (!cancelled) {
                QCOMPARE(_exits.first().score, 7);
                QVERIFY(_exits.first().passed);
            }
            // Holds for both marked rows: the mark goes once the server has confirmed an end,
            // whether terminated or completed.
            QVERIFY(!awaitTask(_storage->hasAssessmentViolation(u"weekly_att-math-1"_s)));
        }
        if (!finishedOnServer)
            QCOMPARE(attemptState(u"att-math-1"_s)[u"status"_s].toString(), serverStatus);
    }

    // Leaving the window stops the exam at once; the termination is retried until the server confirms it, and
    // the confirmation's status decides the page that follows.
    void violationTerminates_data() {
        // The two counts say how many tries fail before one succeeds, and in which step: the
        // terminate request itself, or the read of the current record that must confirm it.
        QTest::addColumn<int>("terminateFailures");
        QTest::addColumn<int>("unconfirmed"); // confirmations answering "finished" false
        QTest::addColumn<bool>("completed");  // the confirmation says COMPLETED
        QTest::newRow("confirmed at once") << 0 << 0 << false;
        QTest::newRow("terminate refused twice") << 2 << 0 << false;
        QTest::newRow("not yet finished once") << 0 << 1 << false;
        QTest::newRow("completed before the termination") << 0 << 0 << true;
    }
    void violationTerminates() {
        QFETCH(int, terminateFailures);
        QFETCH(int, unconfirmed);
        QFETCH(bool, completed);
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        // The replies are scripted only after the question is shown. Opening also reads the
        // current record, so a script set earlier would be used up there instead of by the
        // termination.
        QTRY_VERIFY(attempt.question());
        const QString terminatePath = u"/exam-engine/attempts/att-math-1/terminate"_s;
        const QString currentPath = u"/exam-engine/attempts/att-math-1/current"_s;
        if (terminateFailures > 0)
            fault(u"POST"_s, terminatePath, 500, {}, terminateFailures);
        // A well-formed record of a running attempt: the terminate request is accepted, yet the
        // record read after it does not confirm an end, so the attempt must try again.
        if (unconfirmed > 0)
            fault(u"GET"_s, currentPath, 200,
                  QJsonObject{{u"data"_s, QJsonObject{{u"finished"_s, false},
                                                      {u"attemptId"_s, u"att-math-1"_s},
                                                      {u"total"_s, 10},
                                                      {u"secondsLeft"_s, 30},
                                                      {u"question"_s, QJsonObject{{u"id"_s, u"x"_s},
                                                                                  {u"text"_s, u"x"_s},
                                                                                  {u"options"_s, QJsonArray{u"a"_s}},
                                                                                  {u"position"_s, 3}}}}}},
                  unconfirmed);
        // The attempt was completed before the termination reached it, so the exit must carry a
        // result and not count as cancelled.
        if (completed)
            fault(u"GET"_s, currentPath, 200,
                  QJsonObject{{u"data"_s, QJsonObject{{u"finished"_s, true},
                                                      {u"attemptId"_s, u"att-math-1"_s},
                                                      {u"total"_s, 10},
                                                      {u"score"_s, 6},
                                                      {u"status"_s, u"COMPLETED"_s}}}});
        // Forgets the requests made while opening, so the counts below cover only what follows the
        // violation.
        awaitTask(standin().clearRequests());
        // The true result reports that this call stopped the exam. The view and the countdown are
        // checked with no wait, as the stop may not depend on a server reply.
        QVERIFY(attempt.focusViolation());
        QCOMPARE(attempt.view(), ExamAttempt::View::stopped);
        QVERIFY(!attempt.countdownRunning());
        QVERIFY(!attempt.focusViolation()); // once only
        if (terminateFailures + unconfirmed > 0) {
            // The message must appear while a retry is still pending, and no exit may be reported
            // before the confirmation.
            QTRY_COMPARE(attempt.error().value_or(QString()),
                         u"الاختبار متوقف؛ تعذر تثبيت الإغلاق، وستعاد المحاولة تلقائياً."_s);
            QVERIFY(_exits.isEmpty());
        }
        QTRY_COMPARE(_exits.size(), 1);
        QCOMPARE(_exits.first().cancelled, !completed);
        QVERIFY(!attempt.retryRunning());
        // Each try sends the terminate request anew, even when only the confirmation was missing:
        // two refusals give 2 + 0 + 1 = 3 requests, one unconfirmed record gives 0 + 1 + 1 = 2.
        QCOMPARE(requests(terminatePath).size(), terminateFailures + unconfirmed + 1);
        QVERIFY(!awaitTask(_storage->hasAssessmentViolation(u"weekly_att-math-1"_s)));
        QVERIFY(requests(u"/exam-engine/attempts/att-math-1/answer"_s).isEmpty());
    }

    // Time running out sends the question without a choice, one second per second shown; a record with one second
    // or less left is sent at the first tick.
    void timeOutSendsNoChoice() {
        fault(
            u"GET"_s, u"/exam-engine/attempts/att-math-1/current"_s, 200,
            QJsonObject{{u"data"_s, QJsonObject{{u"finished"_s, false},
                                                {u"attemptId"_s, u"att-math-1"_s},
                                                {u"total"_s, 10},
                                                {u"secondsLeft"_s, 1},
                                                {u"question"_s, QJsonObject{{u"id"_s, u"e-math-1-q4"_s},
                                                                            {u"text"_s, u"س"_s},
                                                                            {u"options"_s, QJsonArray{u"a"_s, u"b"_s}},
                                                                            {u"position"_s, 3}}}}}});
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        QTRY_VERIFY(attempt.question());
        // Chosen but not submitted, so the check on the body shows that running out of time drops
        // an existing choice, not merely that none was made.
        attempt.choose(0);
        QTRY_COMPARE(attempt.question() ? attempt.question()->position : -1, 4);
        const QJsonArray answers = requests(u"/exam-engine/attempts/att-math-1/answer"_s);
        QCOMPARE(answers.size(), 1);
        const QJsonObject body = answers.first()[u"body"_s].toObject();
        QCOMPARE(body[u"questionId"_s].toString(), u"e-math-1-q4"_s);
        // The key must be absent altogether; a null value under it would fail here.
        QVERIFY(!body.contains(u"selectedIndex"_s));
    }

    void formattedTime_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("75") << 75 << u"01:15"_s;
        QTest::newRow("600") << 600 << u"10:00"_s;
        // Minutes are not carried into hours: 6000 / 60 = 100, so the minutes grow to three
        // digits. Below ten they are padded to two, as 5 seconds shows.
        QTest::newRow("6000") << 6000 << u"100:00"_s;
        QTest::newRow("5") << 5 << u"00:05"_s;
    }
    void formattedTime() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(ExamAttempt::formatTime(seconds), text);
    }

    // A failed answer keeps the question and the choice, with the countdown stopped; the button sends it again.
    void failedAnswerFreezesTheTime() {
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        QTRY_VERIFY(attempt.question());
        fault(u"POST"_s, u"/exam-engine/attempts/att-math-1/answer"_s, 503);
        attempt.choose(0);
        attempt.submit();
        QTRY_VERIFY(attempt.error());
        QVERIFY(attempt.error()->startsWith(u"ApiException(503): "_s));
        QVERIFY(!attempt.submitting());
        QVERIFY(!attempt.countdownRunning());
        QCOMPARE(attempt.chosen(), 0);
        QCOMPARE(attempt.question()->position, 3);
        // No new choose() before this: the second submit relies on the choice kept from the failed
        // one. Success must clear the error and start the countdown for the next question.
        attempt.submit();
        QTRY_COMPARE(attempt.question() ? attempt.question()->position : -1, 4);
        QVERIFY(!attempt.error());
        QVERIFY(attempt.countdownRunning());
    }

    // Records that cannot be drawn as they are: the start-failed view, never a question.
    void badRecordsNeverShowAQuestion_data() {
        QTest::addColumn<QJsonObject>("data");
        // Builds a record that is valid except for one field, so a row fails for that field alone.
        // The insert replaces the good value, in the question object when inQuestion is true and
        // in the outer record otherwise. QJsonValue() is null, so "no options" keeps the key with
        // a null value.
        const auto with = [](const char* key, QJsonValue value, bool inQuestion = false) {
            QJsonObject question{
                {u"id"_s, u"q"_s}, {u"text"_s, u"س"_s}, {u"options"_s, QJsonArray{u"a"_s, u"b"_s}}, {u"position"_s, 0}};
            QJsonObject data{
                {u"finished"_s, false}, {u"attemptId"_s, u"att-math-1"_s}, {u"total"_s, 10}, {u"secondsLeft"_s, 30}};
            if (inQuestion)
                question.insert(QLatin1String(key), value);
            else
                data.insert(QLatin1String(key), value);
            data.insert(u"question"_s, question);
            return data;
        };
        QTest::newRow("no options") << with("options", QJsonValue(), true);
        QTest::newRow("empty options") << with("options", QJsonArray(), true);
        QTest::newRow("options not text") << with("options", QJsonArray{1, 2}, true);
        // With a total of 10 the valid positions are 0 to 9, so 10 is the first one past the end.
        QTest::newRow("position past the end") << with("position", 10, true);
        QTest::newRow("negative seconds") << with("secondsLeft", -5);
        // A finite number, but far outside what an int can hold, so it must be refused and not
        // converted.
        QTest::newRow("absurd seconds") << with("secondsLeft", 1e300);
        QTest::newRow("total 0") << with("total", 0);
        QTest::newRow("attempt id with a path") << with("attemptId", u"../att-math-1"_s);
        // Well formed, unlike the row above, but not the id that was opened; a record of a
        // different attempt must not be shown.
        QTest::newRow("another attempt") << with("attemptId", u"att-other"_s);
    }
    void badRecordsNeverShowAQuestion() {
        QFETCH(QJsonObject, data);
        fault(u"GET"_s, u"/exam-engine/attempts/att-math-1/current"_s, 200, QJsonObject{{u"data"_s, data}});
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        QTRY_VERIFY(!attempt.loading());
        QCOMPARE(attempt.view(), ExamAttempt::View::startFailed);
        QVERIFY(attempt.error() && attempt.error()->startsWith(u"ApiException("_s));
        // The final view alone would not reveal a question shown for a moment before the failure.
        QCOMPARE(_questionsShown, 0);
    }

    // An attempt id with path characters is refused before anything is sent.
    void unsafeAttemptIdIsNotSent() {
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1/../../x"_s);
        QTRY_VERIFY(!attempt.loading());
        QCOMPARE(attempt.view(), ExamAttempt::View::startFailed);
        QVERIFY(requests(u"/exam-engine/attempts/att-math-1/current"_s).isEmpty());
    }

    // The server took the answer but sent back a record that cannot be shown: the question is dropped, so it is
    // never answered twice.
    void malformedRecordAfterAnAnswerDropsTheQuestion() {
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        QTRY_VERIFY(attempt.question());
        // Status 200 makes the answer count as accepted, while the record lacks the total, the
        // seconds and the question.
        fault(u"POST"_s, u"/exam-engine/attempts/att-math-1/answer"_s, 200,
              QJsonObject{{u"data"_s, QJsonObject{{u"finished"_s, false}, {u"attemptId"_s, u"att-math-1"_s}}}});
        attempt.choose(1);
        attempt.submit();
        QTRY_VERIFY(!attempt.submitting());
        QVERIFY(!attempt.question());
        QCOMPARE(attempt.view(), ExamAttempt::View::startFailed);
        // With the question gone, submit() must send nothing; the log still holds the single
        // answer from before.
        attempt.submit();
        QCOMPARE(requests(u"/exam-engine/attempts/att-math-1/answer"_s).size(), 1);
    }

    // Ending the visit while the termination waits on the server leaves the result unapplied and the mark set.
    void endedVisitTouchesNothing() {
        ExamAttempt& attempt = open(u"e-math-1"_s, u"att-math-1"_s);
        QTRY_VERIFY(attempt.question());
        awaitTask(standin().script(QJsonObject{{u"method"_s, u"POST"_s},
                                               {u"path"_s, u"/exam-engine/attempts/att-math-1/terminate"_s},
                                               {u"delayMs"_s, 300}}));
        QVERIFY(attempt.focusViolation());
        // The request must have arrived before end() is called, or the test would not cover a
        // termination already under way.
        QTRY_COMPARE(requests(u"/exam-engine/attempts/att-math-1/terminate"_s).size(), 1);
        attempt.end();
        // Created after end(), so it records only signals caused by the late reply and not one
        // from end() itself.
        QSignalSpy changes(&attempt, &ExamAttempt::changed);
        QTRY_COMPARE(attemptState(u"att-math-1"_s)[u"status"_s].toString(), u"TERMINATED"_s);
        QVERIFY(_exits.isEmpty());
        QVERIFY(changes.isEmpty());
        // The mark stays because this visit never saw the confirmation; the next opening finds it
        // and settles the termination, as in the marked row of opening().
        QVERIFY(awaitTask(_storage->hasAssessmentViolation(u"weekly_att-math-1"_s)));
    }
};

// Runs the tests on a QCoreApplication: timers and network replies need its event loop, but no
// window system is required.
QTEST_GUILESS_MAIN(TestExamAttemptE2e)
#include "tst_exam_attempt_e2e.moc"
