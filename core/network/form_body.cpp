/*
 * Presents a form as one random-access run of bytes without loading its disk files. The
 * constructor lays out segments, text in memory or an open file, end to end: a segment starts
 * where the one before it stops, and _size is the end of the last. readData finds the segment for
 * the current position and copies across segment borders. A file that no longer matches is handed
 * to _fail, which records its name, calls onChanged and makes later reads fail too.
 */
#include "core/network/form_body.h"

#include "core/network/http_transport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace {

// A name or file name inside a quoted header parameter.
QByteArray quoted(const QString& text) {
    QByteArray out = text.toUtf8();
    // Backslashes are doubled first, or those added before quotes would be doubled again. Line
    // breaks are encoded because a raw one would end the header line.
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

qint64 modifiedMs(const QFileInfo& info) {
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

QByteArray FormBody::contentType(const QByteArray& boundary) {
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray FormBody::makeBoundary() {
    // Up to 16 hex digits after a fixed prefix: letters, digits and hyphens only, so contentType
    // can use the result without quotes.
    return "----quorvane" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

FormBody::FormBody(const FormData& form, const QByteArray& boundary) {
    for (const auto& [name, value] : form.fields) {
        _addBytes("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(name) + "\"\r\n\r\n" +
                  value.toUtf8() + "\r\n");
    }
    for (const FormFile& part : form.files) {
        _addBytes("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(part.field) +
                  "\"; filename=\"" + quoted(part.fileName) + "\"\r\nContent-Type: " + part.contentType.toUtf8() +
                  "\r\n\r\n");
        if (part.path.isEmpty()) {
            _addBytes(part.bytes);
        } else {
            // Checked before anything is sent: a FIFO or a device would block the read or never end.
            const QFileInfo info(part.path);
            Segment segment;
            segment.fileName = part.fileName;
            segment.path = part.path;
            segment.file = std::make_unique<QFile>(part.path);
            // A negative size or an invalid time in the form means that property is not compared.
            const bool matches = info.exists() && info.isFile() && (part.size < 0 || info.size() == part.size) &&
                                 (!part.modified.isValid() || modifiedMs(info) == part.modified.toMSecsSinceEpoch());
            // The match is tested before open(), so a path that is not a regular file is never
            // opened.
            if (!matches || !segment.file->open(QIODevice::ReadOnly))
                throw FormFileChanged(part.fileName);
            // Taken from the disk even when the form gave no time, so the check after the last
            // byte has a value to compare.
            segment.modifiedMs = modifiedMs(info);
            segment.start = _size;
            segment.length = info.size();
            _size += segment.length;
            _segments.push_back(std::move(segment));
        }
        _addBytes("\r\n");
    }
    _addBytes("--" + boundary + "--\r\n");
    // Unbuffered: reads come straight to readData at pos(), as with QBuffer.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Defined here, where QFile is a complete type; the header only declares it, and deleting the
// segments' files needs the full class.
FormBody::~FormBody() = default;

void FormBody::_addBytes(QByteArray bytes) {
    if (bytes.isEmpty())
        return;
    // Runs of text between files join into one segment.
    if (!_segments.empty() && !_segments.back().file) {
        // With 100 bytes at offset 0, adding 20 more gives one segment of length 120 and _size
        // 120.
        _segments.back().bytes += bytes;
        _segments.back().length += bytes.size();
    } else {
        Segment segment;
        segment.start = _size;
        segment.length = bytes.size();
        segment.bytes = std::move(bytes);
        _segments.push_back(std::move(segment));
    }
    _size = _segments.back().start + _segments.back().length;
}

bool FormBody::_fileStillMatches(const Segment& segment) const {
    // A new QFileInfo looks at the path afresh, so it also sees a file put in place of the one
    // that is open.
    const QFileInfo info(segment.path);
    return info.exists() && info.isFile() && info.size() == segment.length && modifiedMs(info) == segment.modifiedMs;
}

qint64 FormBody::_fail(const Segment& segment) {
    if (_changedFile.isEmpty()) {
        // An empty _changedFile means that nothing changed, so a nameless file is recorded as "?".
        // The name is set before onChanged runs, because the callback may read it.
        _changedFile = segment.fileName.isEmpty() ? QStringLiteral("?") : segment.fileName;
        setErrorString(QStringLiteral("a file of the form changed while it was sent"));
        if (onChanged)
            onChanged();
    }
    return -1;
}

qint64 FormBody::readData(char* data, qint64 maxSize) {
    if (!_changedFile.isEmpty())
        return -1;
    qint64 at = pos();
    qint64 done = 0;
    // The segment holding `at`: the last one starting at or before it.
    auto it = std::upper_bound(_segments.begin(), _segments.end(), at,
                               [](qint64 offset, const Segment& s) { return offset < s.start; });
    // With segments starting at 0, 120 and 620, position 130 finds the third; one step back gives
    // the second, at offset 10.
    if (it != _segments.begin())
        --it;
    for (; it != _segments.end() && done < maxSize; ++it) {
        Segment& segment = *it;
        const qint64 offset = at - segment.start;
        // Skips empty segments, such as a file of zero bytes.
        if (offset < 0 || offset >= segment.length)
            continue;
        const qint64 wanted = std::min(maxSize - done, segment.length - offset);
        if (segment.file) {
            // Reading straight on needs no seek; going back to send the body again does.
            if (segment.file->pos() != offset && !segment.file->seek(offset))
                return _fail(segment);
            const qint64 read = segment.file->read(data + done, wanted);
            if (read != wanted)
                return _fail(segment); // cut short, or unreadable
            // Checked before the last piece is handed over: on a mismatch the whole read returns
            // -1, even if earlier segments were already copied into the buffer.
            if (offset + read == segment.length && !_fileStillMatches(segment))
                return _fail(segment);
        } else {
            std::copy_n(segment.bytes.constData() + offset, wanted, data + done);
        }
        done += wanted;
        at += wanted;
    }
    return done;
}
