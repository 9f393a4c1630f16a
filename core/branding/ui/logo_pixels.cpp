/*
 * Stores decoded pictures as a fixed header followed by bare rows of 4-byte pixels. write() makes
 * such a file from an image and the bytes of its PNG; read() maps it and returns an image that
 * uses the mapped rows in place, provided that the caller's checksum equals the recorded one. A
 * drawing's size is part of its file name, so writer and reader must both get it from the same
 * scaling rule, drawnSize().
 */
#include "core/branding/ui/logo_pixels.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <memory>

namespace logopixels {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'P', 'I', 'X', 'E', 'L', '1'};
constexpr quint32 kByteOrder = 0x01020304;
constexpr int kMaxSide = 4096;
constexpr int kChecksumSize = 16; // MD5: a change of the PNG, not an attacker, is what it detects

// Written to disk as it lies in memory, 8 + 4 * 4 + 16 = 40 bytes, so changing a field changes the
// file format.
struct Header {
    char magic[8];
    quint32 byteOrder;
    quint32 width;
    quint32 height;
    quint32 format;
    char checksum[kChecksumSize];
};
static_assert(sizeof(Header) == 40 && sizeof(Header) % 4 == 0, "rows must start 4-byte aligned");

} // namespace

QSize drawnSize(QSize source, int side, qreal ratio) {
    return source.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio);
}

QImage drawn(const QImage& source, int side, qreal ratio) {
    return source.scaled(drawnSize(source.size(), side, ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString path(const QString& source, QSize size) {
    const QFileInfo info(source);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    if (size.isEmpty())
        return stem + QStringLiteral(".pixels");
    return stem + QStringLiteral("@%1x%2.pixels").arg(size.width()).arg(size.height());
}

QByteArray sourceChecksum(const QByteArray& png) {
    return QCryptographicHash::hash(png, QCryptographicHash::Md5);
}

bool write(const QString& file, const QImage& image, const QByteArray& png) {
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.byteOrder = kByteOrder;
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.format = quint32(pixels.format());
    const QByteArray checksum = sourceChecksum(png);
    std::memcpy(header.checksum, checksum.constData(), kChecksumSize);

    // The data goes to a temporary file that commit() puts in place, so a reader never meets a
    // half-written one. A failed write makes commit() return false, which is why the single writes
    // go unchecked.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        out.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    return out.commit();
}

QImage read(const QString& file, const QByteArray& checksum) {
    auto mapped = std::make_unique<QFile>(file);
    if (checksum.size() != kChecksumSize || !mapped->open(QIODevice::ReadOnly) ||
        mapped->size() < qint64(sizeof(Header)))
        return {};
    uchar* data = mapped->map(0, mapped->size());
    if (!data)
        return {};
    Header header;
    std::memcpy(&header, data, sizeof header);
    // The exact file size keeps the image inside the mapping: 150x75 needs 40 + 150 * 75 * 4 =
    // 45040 bytes.
    const bool sound = std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.byteOrder == kByteOrder &&
                       header.format == quint32(QImage::Format_ARGB32_Premultiplied) && header.width > 0 &&
                       header.height > 0 && header.width <= kMaxSide && header.height <= kMaxSide &&
                       mapped->size() == qint64(sizeof header) + qint64(header.width) * header.height * 4 &&
                       std::memcmp(header.checksum, checksum.constData(), kChecksumSize) == 0;
    if (!sound)
        return {};
    // The image draws from the mapping, which lives as long as the image's data does; the last copy of the
    // image may go on another thread than this one.
    mapped->moveToThread(nullptr);
    // Up to here an early return deletes the QFile, which also unmaps the data; from now on the
    // image's cleanup function does.
    QFile* owner = mapped.release();
    return QImage(
        data + sizeof header, int(header.width), int(header.height), qsizetype(header.width) * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* file) { delete static_cast<QFile*>(file); }, owner);
}

} // namespace logopixels
