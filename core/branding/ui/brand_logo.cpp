#include "core/branding/ui/brand_logo.h"

#include "core/components/ui/material_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <optional>

namespace brandlogo {
namespace {

struct Logo {
    std::optional<QString> path; // none: the default
    std::optional<QImage> image; // none: not read yet
};

Logo& logo() {
    static Logo instance;
    return instance;
}

} // namespace

QString defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/branding/logo.png"));
}

void setPath(const QString& path) {
    logo().path = path;
    logo().image.reset();
}

const QImage& image() {
    Logo& current = logo();
    if (!current.image) {
        QImage read(current.path.value_or(defaultPath()));
        if (!read.isNull())
            read = read.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        current.image = std::move(read);
    }
    return *current.image;
}

QPixmap pixmap(int side, qreal ratio) {
    const QImage& source = image();
    if (source.isNull() || side <= 0)
        return {};
    const QSize target = source.size().scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio);
    QPixmap result = QPixmap::fromImage(source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
