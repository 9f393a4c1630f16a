#include "core/branding/ui/brand_logo.h"

#include "core/components/ui/material_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QImage read(const QString& path) {
    // The packaged logo is a PNG. Named, and with detection off, its format spares loading every image plug-in
    // to ask whether it reads the file; another format (a logo given elsewhere) is detected on a second try.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() && QFileInfo::exists(path))
        image = QImage(path);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QImage scaledInto(const QImage& source, int side, qreal ratio) {
    const QSize target = source.size().scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio);
    return source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
            Decoded decoded;
            decoded.image = read(path);
            if (!decoded.image.isNull() && side > 0) {
                decoded.scaled = scaledInto(decoded.image, side, ratio);
                decoded.side = side;
                decoded.ratio = ratio;
            }
            promise->set_value(std::move(decoded));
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
            current.image = read(path);
    }
    return *current.image;
}

QPixmap pixmap(int side, qreal ratio) {
    const QImage& source = image();
    if (source.isNull() || side <= 0)
        return {};
    Logo& current = logo();
    if (!drawnAt(current.drawn, side, ratio))
        current.drawn = {source, scaledInto(source, side, ratio), side, ratio};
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
