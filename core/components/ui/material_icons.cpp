/*
 * Builds the icon font and paints single icons with it, writing the icon's name as text and
 * letting the font turn it into a glyph.
 */
#include "core/components/ui/material_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace materialicons {

QFont font(int pixelSize) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    // Keeps Qt from filling in characters from other fonts.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon icon(const QString& name, const QColor& colour, int pixelSize) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At a ratio of 2, a 24 px icon gets a 48 by 48 pixmap, while the painting below still works
    // in 24 units.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    painter.end();
    QIcon result;
    result.addPixmap(pixmap, QIcon::Normal);
    // Given explicitly, so Qt does not derive a greyed version and the chosen colour stays.
    result.addPixmap(pixmap, QIcon::Disabled);
    return result;
}

} // namespace materialicons
