/*
 * Checks files the user picked and later reads them, with the disk work of both coroutines done on
 * the global thread pool. inspect() runs inspectOne() for each path and records size, modification
 * time and type in a ChosenFile; readAll() runs readOne(), which first compares the file on disk
 * with that record. Both open files through openRegular(). Workers return a refusal as a plain
 * reason, which the coroutines log and turn into a FileRefusal.
 */
#include "core/components/chosen_file.h"

#include "core/utils/bidi_text.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Files the user chose: refusals by reason, never a path or a file name.
Q_LOGGING_CATEGORY(lcFiles, "quorvane.files")

using Reason = FileRefusal::Reason;

// What a worker hands back: values only, never an exception across threads.
struct Inspected {
    // Exactly one of the two is set; inspect() relies on this when it dereferences `file` after
    // finding no refusal.
    std::optional<ChosenFile> file;
    std::optional<Reason> refusal;
};

// The bytes count only when there is no refusal; an empty array without one is an empty file, not
// a failure.
struct ReadOutcome {
    QByteArray bytes;
    std::optional<Reason> refusal;
};

constexpr qint64 kReadChunk = 256 * 1024;
// Enough of the start of a file for its content type to be recognised.
constexpr qint64 kSniffBytes = 4096;

// Runs `work` on the pool and delivers its result through the future. QPromise can only be moved,
// so a shared pointer holds it and the lambda stays copyable. `work` must return its failures as
// values: nothing here passes an exception on to the future.
template <typename T, typename Work> QFuture<T> onWorker(Work work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// inspectOne() and changeOf() both take the time through here, so the recorded and the current
// value are made the same way and match for an untouched file.
QDateTime modifiedOf(const QFileInfo& info) {
    return info.fileTime(QFileDevice::FileModificationTime).toUTC();
}

// Opens a file for reading only when it is a regular file. Something put in its place after it was looked at
// (a pipe, which would block an ordinary open for ever) is refused without waiting.
std::optional<Reason> openRegular(const QString& path, QFile& file) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK makes opening a pipe return at once instead of waiting for a writer; O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Reason::vanished : Reason::unreadable;
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be read even if the path is replaced now.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Reason::notRegular;
    }
    // With AutoCloseHandle a successful open hands the descriptor to `file`, which closes it when
    // it is destroyed.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Reason::unreadable;
    }
    return std::nullopt;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? Reason::unreadable : Reason::vanished;
    return std::nullopt;
#endif
}

// inherits() is also true for the type itself, so listing a general type admits its descendants:
// "text/plain" lets "text/csv" through.
bool acceptedType(const QMimeType& type, const QStringList& accepted) {
    for (const QString& name : accepted)
        if (type.inherits(name))
            return true;
    return false;
}

// Runs on a worker thread.
Inspected inspectOne(const QString& path, const FileRequirements& requirements) {
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, Reason::vanished};
    if (!info.isFile())
        return {std::nullopt, Reason::notRegular};
    // An empty list accepts any extension. suffix() is only the part after the last dot, so
    // "a.tar.gz" is matched by "gz" and never by "tar.gz".
    bool extensionAccepted = requirements.extensions.isEmpty();
    for (const QString& extension : requirements.extensions)
        extensionAccepted = extensionAccepted || info.suffix().compare(extension, Qt::CaseInsensitive) == 0;
    if (!extensionAccepted)
        return {std::nullopt, Reason::wrongType};
    // A file of exactly maxBytes passes. This and the checks above need only metadata, so a file
    // they refuse is never opened.
    if (info.size() > requirements.maxBytes)
        return {std::nullopt, Reason::tooLarge};

    QFile file;
    if (const std::optional<Reason> refusal = openRegular(path, file))
        return {std::nullopt, refusal};
    const QByteArray start = file.read(kSniffBytes);
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFileNameAndData(info.fileName(), start);
    if (!requirements.mimeTypes.isEmpty()) {
        // The content decides: a name alone is easily wrong. Only content with no recognisable signature at all
        // goes by its name, for formats that have none.
        const QMimeType content = types.mimeTypeForData(start);
        // A PDF renamed to ".png" is judged as a PDF. Only content of the default type,
        // application/octet-stream, falls back to the type found from name and bytes together.
        const bool accepted = content.isDefault() ? acceptedType(type, requirements.mimeTypes)
                                                  : acceptedType(content, requirements.mimeTypes);
        if (!accepted)
            return {std::nullopt, Reason::wrongType};
    }

    ChosenFile chosen;
    chosen.path = info.absoluteFilePath();
    chosen.name = info.fileName();
    chosen.size = info.size();
    chosen.modified = modifiedOf(info);
    // This type comes from name and content together, so it can be more specific than the one the
    // content alone gave for the check above.
    chosen.mimeType = type.name();
    return {chosen, std::nullopt};
}

std::optional<Reason> changeOf(const ChosenFile& file) {
    const QFileInfo info(file.path);
    if (!info.exists())
        return Reason::vanished;
    if (!info.isFile())
        return Reason::notRegular;
    if (info.size() != file.size || modifiedOf(info) != file.modified)
        return Reason::changed;
    return std::nullopt;
}

// Runs on a worker thread. A file that grows or shrinks while it is read is refused as changed.
ReadOutcome readOne(const ChosenFile& chosen, qint64 maxBytes) {
    // Comes before the limit, so a file chosen at 1 MiB that has since grown past the limit is
    // reported as changed, not as too large. Once this passes, chosen.size is also the size on
    // disk.
    if (const std::optional<Reason> change = changeOf(chosen))
        return {{}, change};
    if (chosen.size > maxBytes)
        return {{}, Reason::tooLarge};
    QFile file;
    if (const std::optional<Reason> refusal = openRegular(chosen.path, file))
        return {{}, refusal};
    QByteArray bytes;
    bytes.reserve(chosen.size);
    // The <= allows one read beyond the expected end, which is how growth is noticed. For 300 KiB
    // the reads give 256, 44 and then nothing; if the third gives bytes, the total passes
    // chosen.size and the loop stops. However fast the file grows, at most one chunk too many is
    // held.
    while (bytes.size() <= chosen.size) {
        const QByteArray chunk = file.read(kReadChunk);
        // An empty chunk means either the end of the file or a failed read; only error() tells
        // them apart.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return {{}, Reason::unreadable};
            break;
        }
        bytes.append(chunk);
    }
    if (bytes.size() != chosen.size)
        return {{}, Reason::changed};
    return {bytes, std::nullopt};
}

// The workers are started outside the coroutines: g++ 12 miscompiles a lambda's copied captures inside them.
QFuture<Inspected> startInspecting(const QString& path, const FileRequirements& requirements) {
    // Captures by value, because the worker may run after the caller's references have gone.
    return onWorker<Inspected>([path, requirements] { return inspectOne(path, requirements); });
}

QFuture<ReadOutcome> startReading(const ChosenFile& file, qint64 maxBytes) {
    return onWorker<ReadOutcome>([file, maxBytes] { return readOne(file, maxBytes); });
}

// Outside the coroutines: g++ 12 miscompiles string literals inside them.
void logRefused(Reason reason) {
    qCInfo(lcFiles) << "a chosen file was refused:" << FileRefusal::reasonName(reason);
}

QString megabytes(qint64 bytes) {
    // Whole mebibytes show no decimals, others show one: 20971520 bytes give 20 and 1572864 give
    // 1.5, written with the locale's digits and separator.
    return QLocale().toString(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1);
}

} // namespace

FileRefusal::FileRefusal(Reason reason, QString fileName, qint64 maxBytes, QStringList extensions)
    : _reason(reason)
    , _fileName(std::move(fileName))
    , _maxBytes(maxBytes)
    , _extensions(std::move(extensions)) {}

// what() returns these pointers as well, so they must stay string literals that outlive the
// exception. The return after the switch covers a value outside the enumeration.
const char* FileRefusal::reasonName(Reason reason) {
    switch (reason) {
    case Reason::tooLarge:
        return "too large";
    case Reason::wrongType:
        return "wrong type";
    case Reason::notRegular:
        return "not a regular file";
    case Reason::unreadable:
        return "cannot be read";
    case Reason::changed:
        return "changed since chosen";
    case Reason::vanished:
        return "vanished";
    }
    return "refused";
}

QString FileRefusal::message() const {
    const QString name = isolate(_fileName);
    switch (_reason) {
    case Reason::tooLarge:
        // Both values go in through one arg() call: with chained calls, a file name containing
        // "%2" would itself be filled in with the size.
        return QCoreApplication::translate("FileRefusal", "الملف «%1» أكبر من الحد المسموح به (%2 ميغابايت).")
            .arg(name, megabytes(_maxBytes));
    case Reason::wrongType: {
        // Only inspect() produces this reason, and it passes the extensions along; readAll()
        // leaves them out because readOne() never refuses by type.
        QStringList types;
        for (const QString& extension : _extensions)
            types << extension.toUpper();
        return QCoreApplication::translate("FileRefusal", "نوع الملف «%1» غير مقبول. اختر ملفاً من نوع: %2.")
            .arg(name, isolate(types.join(QStringLiteral(", "))));
    }
    case Reason::notRegular:
        return QCoreApplication::translate("FileRefusal", "«%1» ليس ملفاً عادياً يمكن فتحه.").arg(name);
    case Reason::unreadable:
        return QCoreApplication::translate("FileRefusal", "تعذّرت قراءة الملف «%1».").arg(name);
    case Reason::changed:
        return QCoreApplication::translate("FileRefusal", "تغيّر الملف «%1» بعد اختياره. اختره مرة أخرى.").arg(name);
    case Reason::vanished:
        return QCoreApplication::translate("FileRefusal", "لم يعد الملف «%1» موجوداً. اختره مرة أخرى.").arg(name);
    }
    return {};
}

std::optional<FileRefusal> ChosenFile::changedSinceChosen() const {
    // The limit stays at its default of 0, since changeOf() never answers tooLarge and no other
    // message uses it.
    if (const std::optional<Reason> change = changeOf(*this))
        return FileRefusal(*change, name);
    return std::nullopt;
}

QCoro::Task<PickResult> chosenfile::inspect(QStringList paths, FileRequirements requirements) {
    PickResult result;
    for (const QString& path : paths) {
        // One file at a time, so the first refusal in the order of `paths` ends the pick and later
        // paths are not looked at. `paths` is the coroutine's own copy, which keeps `path` valid
        // across the wait.
        const Inspected inspected = co_await startInspecting(path, requirements);
        if (inspected.refusal) {
            logRefused(*inspected.refusal);
            result.files.clear();
            result.refusal.emplace(*inspected.refusal, QFileInfo(path).fileName(), requirements.maxBytes,
                                   requirements.extensions);
            co_return result;
        }
        result.files.append(*inspected.file);
    }
    co_return result;
}

QCoro::Task<QByteArray> chosenfile::readAll(ChosenFile file, qint64 maxBytes) {
    ReadOutcome outcome = co_await startReading(file, maxBytes);
    if (outcome.refusal) {
        logRefused(*outcome.refusal);
        // Thrown in the coroutine rather than on the worker, so it reaches whoever awaits the
        // task.
        throw FileRefusal(*outcome.refusal, file.name, maxBytes);
    }
    co_return std::move(outcome.bytes);
}
