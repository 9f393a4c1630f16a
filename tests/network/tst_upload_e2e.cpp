// Uploads streamed from a file against the platform stand-in: progress as the body goes out, a cancel mid-way that
// leaves nothing on the server, and a file that vanished or changed after it was chosen.

#include "core/network/api_client.h"
#include "tests/support/await_task.h"
#include "tests/support/standin.h"
#include "tests/support/task_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kDemoPassword = u"demo-pass-2025"_s;
const QString kTeacherPhone = u"772000001"_s;
const QString kMaterials = u"/sessions/cs-live-1/materials"_s;

// A file the stand-in takes for a PDF: its magic, then `size` bytes in all.
QByteArray pdfLike(qint64 size) {
    QByteArray bytes = "%PDF-1.4\n";
    bytes.reserve(size);
    for (qint64 i = bytes.size(); i < size; ++i)
        bytes.append(char('a' + i % 26));
    return bytes;
}

// The file as the picker hands it over: path, size and modification time as chosen.
FormData formFor(const QString& path, const QString& name = u"notes.pdf"_s) {
    const QFileInfo info(path);
    FormData form;
    FormFile file;
    file.field = u"file"_s;
    file.fileName = name;
    file.contentType = u"application/pdf"_s;
    file.path = path;
    file.size = info.size();
    file.modified = info.lastModified();
    form.files.append(file);
    return form;
}

} // namespace

class TestUploadE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    QTemporaryDir _dir;

    ApiClient& api() { return _fixture->client.api; }
    Standin& standin() { return _fixture->standin; }

    void signInAsTeacher() {
        const auto data = awaitTask(api().post(
            u"/auth/password/login"_s, QJsonObject{{u"phone"_s, kTeacherPhone}, {u"password"_s, kDemoPassword}}));
        const QJsonObject user = data.value()[u"user"_s].toObject();
        const QJsonObject tokens = data.value()[u"tokens"_s].toObject();
        awaitTask(_fixture->client.storage.saveSession(tokens[u"accessToken"_s].toString(),
                                                       tokens[u"refreshToken"_s].toString(), u"teacher"_s,
                                                       user[u"id"_s].toString(), false));
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    QJsonArray storedMaterials() { return awaitTask(standin().control("GET", u"/sessions/materials"_s)).toArray(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void init() {
        _fixture = std::make_unique<StandinFixture>();
        signInAsTeacher();
    }
    void cleanup() { _fixture.reset(); }

    // The body goes out as it is read; the caller sees it go, and the server gets the file whole.
    void streamsWithProgress() {
        const QByteArray bytes = pdfLike(3 * 1024 * 1024 + 17);
        const QString path = writeFile(u"streamed.pdf"_s, bytes);
        QVERIFY(!path.isEmpty());
        Transfer upload;
        QList<std::pair<qint64, qint64>> seen;
        upload.onProgress([&seen](qint64 sent, qint64 total) { seen.append({sent, total}); });

        const auto answer = awaitTask(api().postForm(kMaterials, formFor(path, u"ملف الدرس.pdf"_s), upload));
        QVERIFY(answer);
        const QString fileId = answer->value(u"fileId"_s).toString();
        QCOMPARE(answer->value(u"name"_s).toString(), u"ملف الدرس.pdf"_s);

        QVERIFY(seen.size() >= 2);
        const qint64 total = seen.last().second;
        QVERIFY2(total > bytes.size() && total < bytes.size() + 1024, qPrintable(QString::number(total)));
        QCOMPARE(seen.last().first, total);
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i].first >= seen[i - 1].first);

        QCOMPARE(awaitTask(api().getBytes(kMaterials + u'/' + fileId)), bytes);
    }

    // Cancelled mid-way: the call ends as cancelled, the server saw an incomplete request and kept nothing of it.
    void aCancelMidWayLeavesNothing() {
        const QByteArray bytes = pdfLike(16 * 1024 * 1024);
        const QString path = writeFile(u"large.pdf"_s, bytes);
        QVERIFY(!path.isEmpty());
        Transfer upload;
        qint64 cancelledAt = -1;
        qint64 total = -1;
        upload.onProgress([&, upload](qint64 sent, qint64 all) {
            if (sent > 0 && sent < all && cancelledAt < 0) {
                cancelledAt = sent;
                total = all;
                upload.cancel();
            }
        });
        const auto failure = failureOf<ApiException>(api().postForm(kMaterials, formFor(path), upload));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiException::Kind::cancelled);
        QVERIFY(cancelledAt > 0 && cancelledAt < total);
        // The request reached the server, which never got its end.
        QTRY_COMPARE(awaitTask(standin().requests(kMaterials)).size(), 1);

        // A whole upload afterwards is the only file kept.
        const QString small = writeFile(u"small.pdf"_s, pdfLike(4096));
        const auto answer = awaitTask(api().postForm(kMaterials, formFor(small)));
        QVERIFY(answer);
        const QJsonArray stored = storedMaterials();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()[u"fileId"_s].toString(), answer->value(u"fileId"_s).toString());
        QCOMPARE(stored.first()[u"size"_s].toInt(), 4096);
    }

    // The file changed between being chosen and being sent: a clear failure, and nothing goes out.
    void aFileThatChangedIsNotSent_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << u"delete"_s;
        QTest::newRow("grown") << u"grow"_s;
        QTest::newRow("touched") << u"touch"_s;
        QTest::newRow("replaced by a folder") << u"folder"_s;
    }
    void aFileThatChangedIsNotSent() {
        QFETCH(QString, change);
        const QString path = writeFile(u"chosen.pdf"_s, pdfLike(8192));
        QVERIFY(!path.isEmpty());
        const FormData chosen = formFor(path);
        QFile file(path);
        if (change == u"grow") {
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("more") == 4);
            file.close();
        } else if (change == u"touch") {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
            file.close();
        } else {
            QVERIFY(file.remove());
            if (change == u"folder")
                QVERIFY(QDir().mkdir(path));
        }

        const auto failure = failureOf<ApiException>(api().postForm(kMaterials, chosen));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiException::Kind::fileChanged);
        QVERIFY(failure->message().contains(u"الملف"_s));
        QCOMPARE(awaitTask(standin().requests(kMaterials)).size(), 0);
        QCOMPARE(storedMaterials().size(), 0);
        if (change == u"folder")
            QVERIFY(QDir().rmdir(path));
        else
            QFile::remove(path);
    }

    // A form with its file in memory goes as before.
    void anInMemoryFormStillWorks() {
        FormData form;
        FormFile file;
        file.field = u"file"_s;
        file.fileName = u"memory.pdf"_s;
        file.contentType = u"application/pdf"_s;
        file.bytes = pdfLike(1000);
        form.files.append(file);
        const auto answer = awaitTask(api().postForm(kMaterials, form));
        QVERIFY(answer);
        QCOMPARE(awaitTask(api().getBytes(kMaterials + u'/' + answer->value(u"fileId"_s).toString())), file.bytes);
    }
};

QTEST_GUILESS_MAIN(TestUploadE2e)
#include "tst_upload_e2e.moc"
