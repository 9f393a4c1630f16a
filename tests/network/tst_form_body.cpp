// The multipart body read from files as it is sent: the same bytes as the in-memory form, read in any pieces and
// from any position, and a file that is not what was chosen (or stops being it mid-way) refused.

#include "core/network/form_body.h"
#include "core/network/http_transport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kBoundary = "----test-boundary";

QByteArray content(qint64 size) {
    QByteArray bytes;
    bytes.reserve(size);
    for (qint64 i = 0; i < size; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

FormFile filePart(const QString& path, const QString& name) {
    const QFileInfo info(path);
    FormFile file;
    file.field = u"file"_s;
    file.fileName = name;
    file.path = path;
    file.size = info.size();
    file.modified = info.lastModified();
    return file;
}

} // namespace

class TestFormBody : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void readsAsTheInMemoryForm_data() {
        QTest::addColumn<qint64>("piece");
        QTest::newRow("a byte at a time") << qint64(1);
        QTest::newRow("odd pieces") << qint64(4093);
        QTest::newRow("whole") << qint64(1 << 24);
    }
    void readsAsTheInMemoryForm() {
        QFETCH(qint64, piece);
        const QByteArray first = content(100 * 1000 + 3);
        const QByteArray second = content(70);
        const QString a = write(u"a.pdf"_s, first);
        const QString b = write(u"b.bin"_s, second);

        FormData streamed;
        streamed.fields.append({u"kind"_s, u"مادة"_s});
        streamed.files.append(filePart(a, u"درس \"1\".pdf"_s));
        streamed.files.append(filePart(b, u"b.bin"_s));
        FormData inMemory = streamed;
        inMemory.files[0].path.clear();
        inMemory.files[0].bytes = first;
        inMemory.files[1].path.clear();
        inMemory.files[1].bytes = second;
        FormBody reference(inMemory, kBoundary);
        const QByteArray expected = reference.readAll();
        QVERIFY(expected.contains(first));

        FormBody body(streamed, kBoundary);
        QCOMPARE(body.size(), expected.size());
        QByteArray read;
        while (!body.atEnd()) {
            const QByteArray next = body.read(piece);
            QVERIFY(!next.isEmpty());
            read += next;
        }
        QCOMPARE(read, expected);
        // Sent again (a retry): from the start, or from inside the first file.
        QVERIFY(body.seek(expected.size() / 2));
        QCOMPARE(body.readAll(), expected.mid(expected.size() / 2));
        QVERIFY(body.reset());
        QCOMPARE(body.readAll(), expected);
    }

    // Cut short while being sent: the read fails, and the one who sends it is told once.
    void aFileCutShortFailsTheRead() {
        const QString path = write(u"shrinks.pdf"_s, content(50000));
        FormData form;
        form.files.append(filePart(path, u"shrinks.pdf"_s));
        FormBody body(form, kBoundary);
        int told = 0;
        body.onChanged = [&told] { ++told; };
        QVERIFY(!body.read(1000).isEmpty());
        QVERIFY(QFile::resize(path, 10));
        QByteArray rest;
        for (int i = 0; i < 100 && told == 0; ++i)
            rest += body.read(4096);
        QCOMPARE(told, 1);
        QCOMPARE(body.changedFile(), u"shrinks.pdf"_s);
        QVERIFY(body.read(4096).isEmpty());
        QCOMPARE(told, 1);
    }

    // What is not a regular file is refused before anything reads it: a FIFO would block the read for ever.
    void refusesWhatIsNotAChosenRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("other size") << u"size"_s;
    }
    void refusesWhatIsNotAChosenRegularFile() {
        QFETCH(QString, kind);
        const QString path = _dir.filePath(u"odd-"_s + kind + u".pdf"_s);
        FormFile part;
        part.field = u"file"_s;
        part.fileName = u"odd.pdf"_s;
        part.path = path;
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"size") {
            QVERIFY(!write(u"odd-size.pdf"_s, content(10)).isEmpty());
            part.size = 11;
        }
        FormData form;
        form.files.append(part);
        QVERIFY_THROWS_EXCEPTION(FormFileChanged, FormBody(form, kBoundary));
    }
};

QTEST_GUILESS_MAIN(TestFormBody)
#include "tst_form_body.moc"
