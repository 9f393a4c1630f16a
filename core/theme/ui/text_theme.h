#pragma once

#include <QFont>
#include <QString>

// The font family of a language: Cairo for Arabic, Urdu and Persian, Noto Sans Devanagari for Hindi,
// Inter for the rest.
QString fontFamilyFor(const QString& languageCode);

// The toolkit's default font at the size the pages are designed for (14 px), whatever the platform's
// default point size; the base to hand to buildTextTheme.
QFont baseTextFont();

// `base` (the toolkit's default font, with its size and style) with the family of the language.
QFont buildTextTheme(const QString& languageCode, QFont base);
