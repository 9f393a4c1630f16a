// The file picker's checks against real files (folders, pipes, files that change or go after they were chosen),
// and the upload progress component.

#include "core/components/chosen_file.h"
#include "core/components/ui/upload_progress.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_file_picker.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Reason = FileRefusal::Reason;

// Lets the meta-type system carry an optional refusal, which is what addColumn and QFETCH use to
// move the column between a data function and its test. The macro has to stand at global scope, so
// it comes before the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<FileRefusal::Reason>)

namespace {

// 50 bytes long. The size cases depend on that: it fits the 1024 byte limit of pdfOnly and exceeds
// the cap of 10 used in the reading test. It also holds exactly two '1' characters, which the
// rewrite case swaps.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

// Asks for both the extension and the detected type, so a file that satisfies just one of them is
// still refused. The default limit lies between the 50 byte sample and the padded one of 2098
// bytes.
FileRequirements pdfOnly(qint64 maxBytes = 1024) {
    FileRequirements requirements;
    requirements.extensions = {u"pdf"_s};
    requirements.mimeTypes = {u"application/pdf"_s};
    requirements.maxBytes = maxBytes;
    return requirements;
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _folder;

    // Gives the path inside the case's folder and creates nothing, so it also serves for names
    // that must not exist.
    QString _path(const QString& name) const { return _folder->filePath(name); }

    // Creates the file or replaces its content. The QFile closes when the function returns, so the
    // bytes are flushed by the time a caller uses the path. Failure ends the run with qFatal,
    // because QVERIFY leaves with a bare return and this function has to return a string.
    QString _write(const QString& name, const QByteArray& bytes) {
        const QString path = _path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the sample file");
        file.write(bytes);
        return path;
    }

    // What each kind of chosen path turns into. A pipe or a folder is never opened, so the check cannot block.
    QString _make(const QString& kind) {
        if (kind == u"pdf")
            return _write(u"درس.pdf"_s, kPdf);
        if (kind == u"upper-case extension")
            return _write(u"LESSON.PDF"_s, kPdf);
        // 50 + 2048 = 2098 bytes, above the limit of 1024. The padding follows the PDF header, so
        // name and type still fit and size is the one thing wrong.
        if (kind == u"too large")
            return _write(u"big.pdf"_s, kPdf + QByteArray(2048, ' '));
        // Real PDF bytes under a .txt name: the extension alone has to cause the refusal. The next
        // kind is the reverse, a good name over plain words.
        if (kind == u"wrong extension")
            return _write(u"notes.txt"_s, kPdf);
        if (kind == u"pdf name, other content")
            return _write(u"fake.pdf"_s, "just some words, not a document\n");
        if (kind == u"pipe") {
            const QString path = _path(u"pipe.pdf"_s);
            // mkfifo takes the path in the file system's own encoding, hence encodeName. Nobody
            // opens the other end, so a plain blocking open for reading would hang here.
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                qFatal("mkfifo failed");
            return path;
        }
        if (kind == u"folder") {
            QDir(_folder->path()).mkdir(u"folder.pdf"_s);
            return _path(u"folder.pdf"_s);
        }
        // The chosen path is the link itself. The test compares the reported name with link.pdf,
        // so a check that resolved the link and reported target.pdf would fail.
        if (kind == u"symbolic link to a pdf") {
            const QString target = _write(u"target.pdf"_s, kPdf);
            const QString link = _path(u"link.pdf"_s);
            QFile::link(target, link);
            return link;
        }
        // Any kind not listed above ends here, with a path where nothing was created. The
        // "missing" row relies on this, and a misspelt kind would land here too.
        return _path(u"missing.pdf"_s);
    }

private Q_SLOTS:
    // A fresh folder per case.
    void init() {
        // Assigning the new folder destroys the previous QTemporaryDir, which removes its files,
        // so names such as pipe.pdf are free again.
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
    }

    void chosenPathIsCheckedBeforeReading_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<Reason>>("refusal");
        // An empty optional means the file must be accepted; the test branches on it.
        const std::optional<Reason> accepted;
        QTest::newRow("a pdf") << u"pdf"_s << accepted;
        QTest::newRow("extension in capitals") << u"upper-case extension"_s << accepted;
        QTest::newRow("a link to a pdf") << u"symbolic link to a pdf"_s << accepted;
        QTest::newRow("too large") << u"too large"_s << std::optional(Reason::tooLarge);
        QTest::newRow("wrong extension") << u"wrong extension"_s << std::optional(Reason::wrongType);
        QTest::newRow("pdf by name only") << u"pdf name, other content"_s << std::optional(Reason::wrongType);
        // The name ends in .pdf so that the extension gives no reason to refuse; the refusal has
        // to come from what the path is.
        QTest::newRow("a pipe named .pdf") << u"pipe"_s << std::optional(Reason::notRegular);
        QTest::newRow("a folder named .pdf") << u"folder"_s << std::optional(Reason::notRegular);
        QTest::newRow("gone") << u"missing"_s << std::optional(Reason::vanished);
    }
    void chosenPathIsCheckedBeforeReading() {
        QFETCH(QString, kind);
        QFETCH(std::optional<Reason>, refusal);
        const QString path = _make(kind);
        FakeFilePicker picker;
        picker.setNextPaths({path});
        const PickResult picked = awaitTask(picker.pick(nullptr, {u"رفع PDF"_s, pdfOnly(), false}));
        QVERIFY(!picked.cancelled());
        if (refusal) {
            // QVERIFY returns on failure, so the optional is not read below when it is empty.
            QVERIFY(picked.refusal);
            QCOMPARE(picked.refusal->reason(), *refusal);
            QVERIFY(picked.files.isEmpty());
            // The user is told which file and why, with the name kept as it is.
            QVERIFY(picked.refusal->message().contains(QFileInfo(path).fileName()));
            return;
        }
        QVERIFY(!picked.refusal);
        QCOMPARE(picked.files.size(), 1);
        const ChosenFile& file = picked.files.first();
        QCOMPARE(file.name, QFileInfo(path).fileName());
        // Holds for all three accepted kinds, since each has kPdf as its content. For the link it
        // means the size of the target, not of the link.
        QCOMPARE(file.size, kPdf.size());
        QCOMPARE(file.mimeType, u"application/pdf"_s);
        QCOMPARE(awaitTask(chosenfile::readAll(file, 1024)), kPdf);
    }

    // A cancel is no refusal; one refused file among several refuses the choice, so no caller uses half of it.
    void cancelIsNotAFailure() {
        FakeFilePicker picker;
        // No paths were set on this picker, and the answer is a cancel. Both checks matter: a
        // caller must be able to tell a cancel from a refusal without showing an error.
        const PickResult cancelled = awaitTask(picker.pick(nullptr, {u"t"_s, pdfOnly(), true}));
        QVERIFY(cancelled.cancelled());
        QVERIFY(!cancelled.refusal);

        // The first file is fine by itself, yet the list must come back empty because the second
        // is a folder.
        picker.setNextPaths({_make(u"pdf"_s), _make(u"folder"_s)});
        const PickResult mixed = awaitTask(picker.pick(nullptr, {u"t"_s, pdfOnly(), true}));
        QVERIFY(!mixed.cancelled());
        QVERIFY(mixed.files.isEmpty());
        QCOMPARE(mixed.refusal->reason(), Reason::notRegular);

        // Two different names, so two files; the picker used for the refused choice is used again
        // and must carry nothing over.
        picker.setNextPaths({_make(u"pdf"_s), _make(u"upper-case extension"_s)});
        QCOMPARE(awaitTask(picker.pick(nullptr, {u"t"_s, pdfOnly(), true})).files.size(), 2);
    }

    // Between choosing and reading, the file goes, changes or is replaced by a pipe: refused, never blocking.
    void readingChecksTheFileIsStillTheChosenOne_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<std::optional<Reason>>("refusal");
        QTest::newRow("unchanged") << u"nothing"_s << qint64(1024) << std::optional<Reason>();
        QTest::newRow("removed") << u"remove"_s << qint64(1024) << std::optional(Reason::vanished);
        QTest::newRow("grown") << u"append"_s << qint64(1024) << std::optional(Reason::changed);
        QTest::newRow("rewritten, same size") << u"rewrite"_s << qint64(1024) << std::optional(Reason::changed);
        QTest::newRow("replaced by a pipe") << u"pipe"_s << qint64(1024) << std::optional(Reason::notRegular);
        // The file is untouched and passed inspection at 1024 bytes. The refusal comes from the
        // cap given to readAll: 50 bytes against 10.
        QTest::newRow("over the reader's cap") << u"nothing"_s << qint64(10) << std::optional(Reason::tooLarge);
    }
    void readingChecksTheFileIsStillTheChosenOne() {
        QFETCH(QString, meanwhile);
        QFETCH(qint64, cap);
        QFETCH(std::optional<Reason>, refusal);
        const QString path = _make(u"pdf"_s);
        const PickResult picked = awaitTask(chosenfile::inspect({path}, pdfOnly()));
        QCOMPARE(picked.files.size(), 1);
        // A copy of what inspection recorded. The steps below alter the disk and not this record,
        // which is what the later comparison needs.
        const ChosenFile chosen = picked.files.first();
        // The pipe case removes the file first too, because mkfifo fails when the name is taken.
        if (meanwhile == u"remove" || meanwhile == u"pipe")
            QVERIFY(QFile::remove(path));
        if (meanwhile == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Grows the file from 50 to 54 bytes. The QFile closes at the end of the block, before the
        // check runs.
        if (meanwhile == u"append") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        }
        if (meanwhile == u"rewrite") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Swaps both '1' characters for '2', so the content differs while the length stays 50.
            // The copy is needed because replace works in place and kPdf is const.
            file.write(QByteArray(kPdf).replace('1', '2'));
            // Buffered bytes have to reach the file before its time is set. Written at close
            // instead, they would move the modification time again and undo the five seconds added
            // below.
            file.flush();
            // The same size: only the time of change tells.
            QVERIFY(file.setFileTime(chosen.modified.addSecs(5), QFileDevice::FileModificationTime));
            file.close();
        }
        // The cap is no property of the file, so the tooLarge row expects no change here even
        // though reading is refused. "grown" expects true, "unchanged" and "over the reader's cap"
        // expect false.
        QCOMPARE(chosen.changedSinceChosen().has_value(), refusal.has_value() && *refusal != Reason::tooLarge);
        // readAll reports a refusal by throwing. Each way out checks the other: returning bytes
        // fails if a refusal was expected, and catching one fails, with its text, if none was.
        try {
            const QByteArray bytes = awaitTask(chosenfile::readAll(chosen, cap));
            QVERIFY2(!refusal, "read although it should have been refused");
            QCOMPARE(bytes, kPdf);
        } catch (const FileRefusal& failure) {
            QVERIFY2(refusal, failure.what());
            QCOMPARE(failure.reason(), *refusal);
        }
    }

    // The old convenience still reads the whole file, and a refused one reads as nothing.
    void pickOneReadsOrGivesNothing() {
        FakeFilePicker picker;
        // The content is handed to the fake directly, so no file is written for this half; the
        // second half goes through a real path.
        picker.setNextFile(PickedFile{u"درس.pdf"_s, kPdf.size(), kPdf});
        const std::optional<PickedFile> picked = awaitTask(picker.pickOne(nullptr, u"t"_s, {u"pdf"_s}));
        QVERIFY(picked);
        QCOMPARE(picked->bytes, kPdf);
        QCOMPARE(picked->name, u"درس.pdf"_s);
        picker.setNextPaths({_make(u"pipe"_s)});
        QVERIFY(!awaitTask(picker.pickOne(nullptr, u"t"_s, {u"pdf"_s})));
    }

    void unreadableFileIsRefused() {
        // Root passes permission checks, so the file would open and the test would fail for no
        // good reason.
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root from reading");
        const QString path = _make(u"pdf"_s);
        // An empty set clears every permission bit. The file still exists and is regular, which
        // keeps vanished and notRegular out of the answer.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const PickResult picked = awaitTask(chosenfile::inspect({path}, pdfOnly()));
        QCOMPARE(picked.refusal->reason(), Reason::unreadable);
    }

    // The cancel button and Esc ask to cancel only while sending; the bar follows the bytes, busy without a total.
    void progressComponent_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void progressComponent() {
        QFETCH(bool, byKey);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* progress = new UploadProgress(&window);
        window.resize(480, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy cancel(progress, &UploadProgress::cancelRequested);
        auto* bar = progress->findChild<QProgressBar*>(u"uploadBar"_s);
        auto* button = progress->findChild<QPushButton*>(u"uploadCancelButton"_s);
        QVERIFY(bar && button);

        // Asks to cancel in the way the row names. It is called in the idle, sending, failed and
        // finished states, and the signal count tells which of those calls got through.
        const auto ask = [&] {
            if (byKey) {
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Escape);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        ask(); // idle: nothing to cancel
        QCOMPARE(cancel.count(), 0);

        // A file name that looks like markup: the label must show the tags as characters, and the
        // accessible name must keep them as well.
        progress->start(u"<b>درس</b>.pdf"_s);
        QCOMPARE(progress->findChild<QLabel*>(u"uploadFileName"_s)->textFormat(), Qt::PlainText);
        QVERIFY(progress->accessibleName().contains(u"<b>درس</b>.pdf"_s));
        QCOMPARE(bar->maximum(), 0); // busy until a total is known
        progress->setProgress(512, 2048);
        QVERIFY(bar->maximum() > 0);
        // 512 of 2048 bytes is a quarter. The test compares against the bar's own maximum, so the
        // component may pick any scale that four divides well.
        QCOMPARE(bar->value(), bar->maximum() / 4);
        progress->setProgress(4096, 2048); // a report past the total stays full, not beyond
        QCOMPARE(bar->value(), bar->maximum());
        ask();
        QCOMPARE(cancel.count(), 1);

        progress->fail(u"أُلغي الرفع"_s);
        QCOMPARE(progress->state(), UploadProgress::State::failed);
        QCOMPARE(progress->findChild<QLabel*>(u"uploadStatus"_s)->text(), u"أُلغي الرفع"_s);
        ask();
        progress->setProgress(1, 2); // late reports change nothing
        // Were the late report taken, the bar would stand at half. It stays at 0, where the
        // failure left it.
        QCOMPARE(bar->value(), 0);
        // A new start after a failure must work, and finish fills the bar although no progress was
        // reported in between.
        progress->start(u"b.pdf"_s);
        progress->finish();
        QCOMPARE(bar->value(), bar->maximum());
        ask();
        // Still the one request made while sending, so neither the ask after the failure nor the
        // one after finishing emitted the signal.
        QCOMPARE(cancel.count(), 1);
    }
};

// Supplies a main that creates the application object the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
