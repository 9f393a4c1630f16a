#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The packaged logo's pixels, ready to draw: the build writes them beside logo.png, whole and drawn at the start
// page's sizes, so that the first frame neither decodes the PNG nor scales it. A pixels file holds a header (with
// the checksum of the PNG it was made from) and the rows, premultiplied ARGB32 in this machine's byte order. It is
// used only while it matches the PNG beside it; anything else (missing, stale, damaged, from another machine) reads
// as a null image, and the caller decodes the PNG.
namespace logopixels {

// `source` drawn into a square of `side` logical pixels at `ratio` ("contain", smooth scaling): what the logo widget
// shows, and what the build keeps ready for the start page's sizes.
QSize drawnSize(QSize source, int side, qreal ratio);
QImage drawn(const QImage& source, int side, qreal ratio);

// Where the drawing of `source` (a PNG) at `size` is kept; an empty size names the whole picture.
QString path(const QString& source, QSize size = {});
// The checksum a pixels file records of the PNG it was made from.
QByteArray sourceChecksum(const QByteArray& png);

// Writes `image` for the PNG whose bytes are `png`; false when the file cannot be written.
bool write(const QString& file, const QImage& image, const QByteArray& png);
// The picture in `file`, mapped from it, when its header is sound and its checksum is `checksum`.
QImage read(const QString& file, const QByteArray& checksum);

} // namespace logopixels
