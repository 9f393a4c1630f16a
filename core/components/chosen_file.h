#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <string>

// What a caller accepts from the file picker: the extensions (without the dot, any case), optionally the MIME
// types the content must be of (recognised from the first bytes; a type counts when it is or inherits one of
// them, so a text format without a signature is accepted as "text/plain"), and a size limit.
struct FileRequirements {
    static constexpr qint64 kDefaultMaxBytes = 20 * 1024 * 1024;

    QStringList extensions;
    QStringList mimeTypes;
    qint64 maxBytes = kDefaultMaxBytes;
};

// Why a chosen file cannot be used. Code decides by reason; the text is made in one place (message()).
class FileRefusal : public std::exception {
public:
    enum class Reason {
        tooLarge,   // larger than the caller's limit
        wrongType,  // an extension or a content type the caller does not accept
        notRegular, // a folder, a pipe, a device: nothing that can be read to its end
        unreadable, // no permission, or the read failed
        changed,    // its size or time of change moved between choosing and reading
        vanished,   // gone between choosing and reading
    };

    FileRefusal(Reason reason, QString fileName, qint64 maxBytes = 0, QStringList extensions = {});

    Reason reason() const { return _reason; }
    // The file's name without its folder, as the user chose it.
    const QString& fileName() const { return _fileName; }
    // The text to show, in the current language; the file's name sits isolated inside it.
    QString message() const;
    // The reason's name for logs ("too large", …); never the file's name or path.
    static const char* reasonName(Reason reason);
    const char* what() const noexcept override { return reasonName(_reason); }

private:
    Reason _reason;
    QString _fileName;
    qint64 _maxBytes;
    QStringList _extensions;
};

// One file the user chose and that passed the caller's checks when it was chosen. Nothing is read yet: an
// uploader streams it from `path`, a caller that needs the bytes reads them with readAll().
struct ChosenFile {
    QString path;
    QString name; // without the folder
    qint64 size = 0;
    QDateTime modified; // UTC
    QString mimeType;

    bool operator==(const ChosenFile&) const = default;

    // Looks at `path` again without reading it: the refusal when the file has gone, is no longer a regular file,
    // or its size or time of change moved since it was chosen. A stat, cheap for a local file; for a caller that
    // is about to open the file for streaming, and again when it has sent it.
    std::optional<FileRefusal> changedSinceChosen() const;
};

// What a file pick ended with: the checked files, or nothing because the user cancelled, or a refusal naming
// the first file that failed a check (then no file is given, so the caller never uses half a choice).
struct PickResult {
    QList<ChosenFile> files;
    std::optional<FileRefusal> refusal;

    bool cancelled() const { return files.isEmpty() && !refusal; }
};

namespace chosenfile {

// Checks each path in turn (regular file, extension, size, then the content's type) on a worker thread, so a
// slow disk never stalls the window and nothing that is not a regular file is ever opened. No path: cancelled.
QCoro::Task<PickResult> inspect(QStringList paths, FileRequirements requirements);

// The file's bytes, read on a worker thread, when it is still the file that was chosen and no larger than
// `maxBytes`. Fails with a FileRefusal (vanished, changed, not regular, too large, unreadable).
QCoro::Task<QByteArray> readAll(ChosenFile file, qint64 maxBytes);

} // namespace chosenfile
