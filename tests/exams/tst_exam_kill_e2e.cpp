// The real program killed (SIGKILL) at each step of an exam's termination, then started again on the same attempt:
// the local mark in the real keychain outlives the kill, the second run never shows a question, and the
// termination completes with the platform stand-in. Runs inside its own Secret Service (with_secret_service.sh).

#include "core/network/api_client.h"
#include "core/services/secure_storage_service.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/await_task.h"
#include "tests/support/standin.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kPassword = "demo-pass-2025";
const QString kExam = u"e-sci-1"_s;
// Each wait covers a start of the sanitized program and a few calls to the stand-in.
constexpr int kRunLimitMs = 30'000;
// Longer than the whole test: the held terminate call never answers while the program that sent it lives. It
// then answers with a refusal, so the call held for a killed program never closes an attempt of a later test.
constexpr int kHeldTerminateMs = 600'000;

// How the first run ends.
enum class Stop { beforeMark, afterMark, duringRequest, afterAnswer };

QString hookName(Stop stop) {
    switch (stop) {
    case Stop::beforeMark:
        return u"before-mark"_s;
    case Stop::afterMark:
        return u"after-mark"_s;
    case Stop::afterAnswer:
        return u"after-answer"_s;
    case Stop::duringRequest:
        break;
    }
    return {};
}

// The program's output, gathered as it comes.
struct Run {
    QProcess process;
    QString output;

    Run() {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process,
                         [this] { output += QString::fromLocal8Bit(process.readAll()); });
    }
    ~Run() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kRunLimitMs);
        }
    }
    int shownQuestions() const { return int(output.count(u"quorvane.exam: question"_s)); }
};

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestExamKillE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<Standin> _standin;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<SecureStorageService> _storage;
    std::unique_ptr<ApiClient> _api;
    QString _baseUrl;
    QString _caFile;

    // The student's session, written to the real keychain as the program's sign-in would.
    void signInStudent() {
        const auto data = awaitTask(_api->post(
            u"/auth/student/password/login"_s,
            QJsonObject{{u"academicId"_s, u"QRV-100001"_s}, {u"password"_s, QString::fromLatin1(kPassword)}}));
        const QJsonObject tokens = data.value()[u"tokens"_s].toObject();
        awaitTask(_storage->saveSession(tokens[u"accessToken"_s].toString(), tokens[u"refreshToken"_s].toString(),
                                        u"student"_s, u"u-student-1"_s, false));
    }

    QJsonObject attemptState(const QString& id) {
        return awaitTask(_standin->control("GET", u"/exams/attempts/"_s + id)).toObject();
    }

    bool marked(const QString& attemptId) {
        return awaitTask(_storage->hasAssessmentViolation(u"weekly_"_s + attemptId));
    }

    void start(Run& run, const QString& attemptId, const QString& stopAt, bool leave) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QUORVANE_API_BASE_URL"_s, _baseUrl);
        if (!_caFile.isEmpty())
            environment.insert(u"QUORVANE_CA_FILE"_s, _caFile);
        environment.insert(u"QT_LOGGING_RULES"_s, u"*.debug=false;quorvane.exam.info=true"_s);
        // A kill leaves nothing for the leak checker to say.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        environment.insert(u"QUORVANE_TEST_EXAM_OPEN"_s, kExam + u":العلوم:"_s + attemptId);
        if (!stopAt.isEmpty())
            environment.insert(u"QUORVANE_TEST_EXAM_STOP_AT"_s, stopAt);
        if (leave)
            environment.insert(u"QUORVANE_TEST_EXAM_LEAVE"_s, u"1"_s);
        run.process.setProcessEnvironment(environment);
        run.process.start(qEnvironmentVariable("QUORVANE_TEST_PROGRAM"), {});
        QVERIFY2(run.process.waitForStarted(kRunLimitMs), qPrintable(run.process.errorString()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFile::exists(qEnvironmentVariable("QUORVANE_TEST_PROGRAM")));
        QFile url(qEnvironmentVariable("QUORVANE_STANDIN_DIR") + u"/url"_s);
        QVERIFY2(url.open(QIODevice::ReadOnly), "the stand-in fixture is not running");
        _baseUrl = QString::fromUtf8(url.readAll()).trimmed();
        if (_baseUrl.startsWith(u"https:"_s))
            _caFile = qEnvironmentVariable("QUORVANE_STANDIN_DIR") + u"/tls/ca.pem"_s;
    }

    void init() {
        _standin = std::make_unique<Standin>();
        awaitTask(_standin->reset());
        _engine = std::make_unique<engine::Engine>(engine::Engine::Project{});
        host::registerSecureStoragePlugin(_engine->registrarFor(engine::channels::plugins::secureStorage));
        _storage = std::make_unique<SecureStorageService>(_engine->methodChannel(engine::channels::secureStorage));
        _api = std::make_unique<ApiClient>(_standin->config(), *_storage);
        signInStudent();
    }
    void cleanup() {
        _api.reset();
        _storage.reset();
        _engine.reset();
        _standin.reset();
    }

    void killedAtEveryStep_data() {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<bool>("closedBeforeRestart"); // the server had closed the attempt when the kill came
        QTest::newRow("before the mark") << Stop::beforeMark << false;
        QTest::newRow("after the mark, before the request") << Stop::afterMark << false;
        QTest::newRow("during the terminate request") << Stop::duringRequest << false;
        QTest::newRow("after the answer, before the mark is cleared") << Stop::afterAnswer << true;
    }
    void killedAtEveryStep() {
        QFETCH(Stop, stop);
        QFETCH(bool, closedBeforeRestart);

        // The attempt is started here, so its id is known; the program resumes it and shows its question.
        const QJsonObject started = awaitTask(_api->post(u"/exam-engine/exams/"_s + kExam + u"/start"_s)).value();
        const QString attemptId = started[u"attemptId"_s].toString();
        QVERIFY(!attemptId.isEmpty());
        QVERIFY(!marked(attemptId));
        const QString terminatePath = u"/exam-engine/attempts/"_s + attemptId + u"/terminate"_s;
        if (stop == Stop::duringRequest)
            awaitTask(_standin->script(QJsonObject{{u"method"_s, u"POST"_s},
                                                   {u"path"_s, terminatePath},
                                                   {u"delayMs"_s, kHeldTerminateMs},
                                                   {u"status"_s, 503}}));

        {
            Run first;
            start(first, attemptId, hookName(stop), true);
            if (QTest::currentTestFailed())
                return;
            if (stop == Stop::duringRequest) {
                QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(_standin->requests(terminatePath)).isEmpty(), kRunLimitMs);
                first.process.kill();
            }
            QTRY_VERIFY2_WITH_TIMEOUT(first.process.state() == QProcess::NotRunning, qPrintable(first.output),
                                      kRunLimitMs);
            QCOMPARE(first.process.exitStatus(), QProcess::CrashExit);
            QVERIFY2(first.shownQuestions() == 1, qPrintable(first.output));
            if (stop != Stop::duringRequest)
                QVERIFY2(first.output.contains(u"stopping at "_s + hookName(stop)), qPrintable(first.output));
        }
        QVERIFY(marked(attemptId));
        const int servedBefore = int(attemptState(attemptId)[u"served"_s].toArray().size());
        QCOMPARE(attemptState(attemptId)[u"finished"_s].toBool(), closedBeforeRestart);

        Run second;
        start(second, attemptId, QString(), false);
        if (QTest::currentTestFailed())
            return;
        const QString closed = closedBeforeRestart ? u"the attempt is finished"_s : u"the attempt was cancelled"_s;
        QTRY_VERIFY2_WITH_TIMEOUT(second.output.contains(closed), qPrintable(second.output), kRunLimitMs);
        QVERIFY2(second.shownQuestions() == 0, qPrintable(second.output));
        if (!closedBeforeRestart)
            QVERIFY2(second.output.contains(u"marked on this machine"_s), qPrintable(second.output));
        second.process.kill();
        QVERIFY(second.process.waitForFinished(kRunLimitMs));

        const QJsonObject state = attemptState(attemptId);
        QVERIFY(state[u"finished"_s].toBool());
        QCOMPARE(state[u"status"_s].toString(), u"TERMINATED"_s);
        QVERIFY(!state[u"terminations"_s].toArray().isEmpty());
        // The resume asked the server where the attempt stands; the question it named was never answered.
        QVERIFY(attemptState(attemptId)[u"served"_s].toArray().size() <= servedBefore + 1);
        QVERIFY(state[u"answers"_s].toArray().isEmpty());
        QVERIFY(!marked(attemptId));
    }
};

// The results are final once the run returns. Leaving through _exit skips the process's exit handlers: under
// ASan, libcrypto's own clean-up at exit has been seen to free one of its blocks twice after this test's runs
// (the keychain plug-in and the network stack both load it), which would fail a run whose every check passed.
int main(int argc, char** argv) {
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        TestExamKillE2e test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&test, argc, argv);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
#include "tst_exam_kill_e2e.moc"
