// The real program's exit status: 1 with one line naming the reason when the application library is missing,
// cannot be loaded or refuses to start; 0 when it starts and its window closes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The process has this long to end; each case ends on its own well within it.
constexpr int kRunLimitMs = 90'000;

enum class Data { none, notALibrary, built };

} // namespace

Q_DECLARE_METATYPE(Data)

class TestExitStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exitStatus_data() {
        QTest::addColumn<Data>("data");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");

        // The start page needs no server; an unused loopback port keeps anything from waiting on the network.
        const QString loopback = QStringLiteral("http://127.0.0.1:9/api/v1");
        QTest::newRow("application library missing") << Data::none << loopback << 1 << u"is missing"_s;
        QTest::newRow("not a library") << Data::notALibrary << loopback << 1 << u"cannot load"_s;
        QTest::newRow("application refuses to start")
            << Data::built << u"http://platform.example.org/api/v1"_s << 1 << u"QUORVANE_API_BASE_URL"_s;
        QTest::newRow("started, window closed") << Data::built << loopback << 0 << QString();
    }

    void exitStatus() {
        QFETCH(Data, data);
        QFETCH(QString, baseUrl);
        QFETCH(int, status);
        QFETCH(QString, reason);

        const QString built = qEnvironmentVariable("QUORVANE_TEST_PROGRAM");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        // The program looks for data/ beside its own file: a copy in a folder of its own gets the data asked for.
        QTemporaryDir folder;
        QString program = built;
        if (data != Data::built) {
            program = folder.filePath(QStringLiteral("quorvane"));
            QVERIFY(QFile::copy(built, program));
            if (data == Data::notALibrary) {
                QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("data")));
                QFile library(folder.filePath(QStringLiteral("data/app.so")));
                QVERIFY(library.open(QIODevice::WriteOnly));
                library.write("not a shared library\n");
            }
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVANE_API_BASE_URL"), baseUrl);
        // Closes the window once the first frame is out, as a user closing it would.
        environment.insert(QStringLiteral("QUORVANE_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForFinished(kRunLimitMs));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == status,
                 qPrintable(QStringLiteral("status %1, stderr:\n%2").arg(process.exitCode()).arg(errors)));
        if (!reason.isEmpty())
            QVERIFY2(errors.contains(reason), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestExitStatus)
#include "tst_exit_status.moc"
