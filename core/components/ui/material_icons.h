#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// Icons from the Material Icons font, by their Material names ("account_circle", "language", "logout").
// The font turns a name into its glyph by ligature, so a label or button can show an icon as text and
// take its colour from the stylesheet.
namespace materialicons {

inline const QString family = QStringLiteral("Material Icons");

// The icon font at a pixel size, for a label or button whose text is an icon name.
QFont font(int pixelSize = 24);

// An icon drawn in one colour, for menus and buttons that take a QIcon.
QIcon icon(const QString& name, const QColor& colour, int pixelSize = 24);

} // namespace materialicons
