#include "core/branding/ui/brand_logo.h"

#include "core/branding/ui/logo_pixels.h"
#include "core/components/ui/material_icons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>
#include <future>
#include <memory>
#include <optional>

namespace brandlogo {
namespace {

// What a read on the thread pool hands back.
struct Decoded {
    QImage image;
    QImage scaled; // the image drawn at `side` and `ratio`, when asked for
    int side = 0;
    qreal ratio = 1.0;
};

struct Logo {
    std::optional<QString> path; // none: the default
    std::optional<QImage> image; // none: not read yet
    // A read on the thread pool, of `pendingPath`.
    QString pendingPath;
    std::shared_future<Decoded> pending;
    // The last drawing of the logo at one size, kept for the next view of that size.
    Decoded drawn;
};

Logo& logo() {
    static Logo instance;
    return instance;
}

QString currentPath() {
    return logo().path.value_or(defaultPath());
}

// The logo at `path`, and its drawing at `side` and `ratio` when a side is given. The packaged logo comes with its
// pixels ready (logopixels), whole and at the start page's sizes; without them, or for another file, the picture
// is decoded and drawn here.
Decoded decode(const QString& path, int side = 0, qreal ratio = 1.0) {
    Decoded decoded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return decoded;
    const QByteArray bytes = file.readAll();
    const QByteArray checksum = logopixels::sourceChecksum(bytes);
    decoded.image = logopixels::read(logopixels::path(path), checksum);
    if (decoded.image.isNull()) {
        // The packaged logo is a PNG. Named, and with detection off, its format spares loading every image
        // plug-in to ask whether it reads the file; another format (a logo given elsewhere) is detected after.
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        decoded.image = reader.read();
        if (decoded.image.isNull())
            decoded.image = QImage::fromData(bytes);
        if (!decoded.image.isNull())
            decoded.image = decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (decoded.image.isNull() || side <= 0)
        return decoded;
    const QSize target = logopixels::drawnSize(decoded.image.size(), side, ratio);
    decoded.scaled = logopixels::read(logopixels::path(path, target), checksum);
    if (decoded.scaled.size() != target)
        decoded.scaled = logopixels::drawn(decoded.image, side, ratio);
    decoded.side = side;
    decoded.ratio = ratio;
    return decoded;
}

bool drawnAt(const Decoded& drawn, int side, qreal ratio) {
    return !drawn.scaled.isNull() && drawn.side == side && qFuzzyCompare(drawn.ratio, ratio);
}

} // namespace

QString defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/branding/logo.png"));
}

void setPath(const QString& path) {
    Logo& current = logo();
    current.path = path;
    current.image.reset();
    current.drawn = {};
    if (current.pending.valid() && current.pendingPath != path)
        current.pending = {}; // the read finishes on its own; its result is dropped
}

void preload(int side, qreal ratio) {
    Logo& current = logo();
    const QString path = currentPath();
    if (current.image || (current.pending.valid() && current.pendingPath == path))
        return;
    auto promise = std::make_shared<std::promise<Decoded>>();
    current.pendingPath = path;
    current.pending = promise->get_future().share();
    // The worker touches nothing but its own copies and the promise.
    QThreadPool::globalInstance()->start([promise, path, side, ratio] {
        try {
            promise->set_value(decode(path, side, ratio));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
}

const QImage& image() {
    Logo& current = logo();
    if (!current.image) {
        const QString path = currentPath();
        if (current.pending.valid() && current.pendingPath == path) {
            try {
                current.drawn = current.pending.get();
                current.image = current.drawn.image;
            } catch (...) {
                // The background read ran out of memory; reading it here is the last try.
            }
        }
        current.pending = {};
        if (!current.image)
            current.image = decode(path).image;
    }
    return *current.image;
}

QPixmap pixmap(int side, qreal ratio) {
    const QImage& source = image();
    if (source.isNull() || side <= 0)
        return {};
    Logo& current = logo();
    if (!drawnAt(current.drawn, side, ratio))
        current.drawn = {source, logopixels::drawn(source, side, ratio), side, ratio};
    QPixmap result = QPixmap::fromImage(current.drawn.scaled);
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace brandlogo

BrandLogo::BrandLogo(int size, QWidget* parent)
    : QWidget(parent)
    , _size(size) {
    setFixedSize(size, size);
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsFallback()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(materialicons::font(qRound(_size * kFallbackScale)));
        painter.setPen(QColor::fromRgba(kFallbackColor));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("school"));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (_scaled.isNull() || !qFuzzyCompare(_scaled.devicePixelRatio(), ratio))
        _scaled = brandlogo::pixmap(_size, ratio);
    const QSizeF shown = QSizeF(_scaled.size()) / ratio;
    painter.drawPixmap(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), _scaled);
}
