#include "core/theme/ui/text_theme.h"

#include <QStringList>

namespace fonts {
const QString cairo = QStringLiteral("Cairo");
const QString devanagari = QStringLiteral("Noto Sans Devanagari");
const QString inter = QStringLiteral("Inter");
} // namespace fonts

QString fontFamilyFor(const QString& languageCode) {
    if (languageCode == QLatin1String("ar") || languageCode == QLatin1String("ur") ||
        languageCode == QLatin1String("fa"))
        return fonts::cairo;
    if (languageCode == QLatin1String("hi"))
        return fonts::devanagari;
    return fonts::inter;
}

QFont baseTextFont() {
    QFont font;
    font.setPixelSize(14);
    return font;
}

QFont buildTextTheme(const QString& languageCode, QFont base) {
    // The other bundled families follow only as glyph fallbacks, so that Arabic or Devanagari names inside
    // an English page are drawn in the bundled fonts rather than whatever the system picks.
    QStringList families{fontFamilyFor(languageCode)};
    for (const auto& fallback : {fonts::cairo, fonts::devanagari}) {
        if (!families.contains(fallback))
            families.append(fallback);
    }
    base.setFamilies(families);
    return base;
}
