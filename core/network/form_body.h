#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QFile;
struct FormData;

// A file part of a form that cannot be sent as it was chosen: gone, no longer a regular file, or changed in size
// or modification time since.
class FormFileChanged : public std::runtime_error {
public:
    explicit FormFileChanged(QString fileName)
        : std::runtime_error("a file of the form changed after it was chosen")
        , _fileName(std::move(fileName)) {}
    // The name the form gives the file (not its path).
    const QString& fileName() const { return _fileName; }

private:
    QString _fileName;
};

// A multipart/form-data body read as it is sent: the fields and in-memory files as they are, the files on disk
// read piece by piece, so a large file is never held whole. Random access, so that the network stack can send
// it again (a retry) without copying it first.
//
// A file is checked when the body is opened (a regular file, of the size and modification time the form gives)
// and again when its last byte has been read; a file that changed meanwhile, or ends early, fails the read and
// calls onChanged.
// A file's content that changes while its size and modification time stay the same is not noticed.
class FormBody : public QIODevice {
    Q_OBJECT

public:
    // Opened for reading; throws FormFileChanged for a file that no longer matches the form.
    FormBody(const FormData& form, const QByteArray& boundary);
    ~FormBody() override;

    static QByteArray contentType(const QByteArray& boundary);
    // A fresh boundary for one form.
    static QByteArray makeBoundary();

    bool isSequential() const override { return false; }
    qint64 size() const override { return _size; }

    // Called once, from inside a read, when a file turned out to have changed (see fileChanged()).
    std::function<void()> onChanged;
    // The name of the file that changed while being read; empty while none has.
    const QString& changedFile() const { return _changedFile; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Segment {
        QByteArray bytes;            // in memory, or
        std::unique_ptr<QFile> file; // read from disk
        QString fileName;
        QString path;
        qint64 modifiedMs = -1; // as chosen; -1: not checked
        qint64 start = 0;       // offset of the segment in the body
        qint64 length = 0;
    };
    void _addBytes(QByteArray bytes);
    bool _fileStillMatches(const Segment& segment) const;
    qint64 _fail(const Segment& segment);

    std::vector<Segment> _segments;
    qint64 _size = 0;
    QString _changedFile;
};
