#pragma once

// For tests that show pages: the application's fonts and theme, and pictures of what a test shows.

#include "core/theme/ui/app_fonts.h"
#include "core/theme/ui/app_theme.h"
#include "core/theme/ui/text_theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

// The bundled fonts and the default theme for `language`, laid out as the application lays out that language.
inline void usePageTheme(const QString& language = QStringLiteral("ar")) {
    loadApplicationFonts();
    applyAppTheme(*qApp, buildAppTheme(ThemeColors{}, buildTextTheme(language, baseTextFont())));
    qApp->setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
}

// QUORVANE_SCREENSHOTS=<dir> keeps a picture of `widget` as <dir>/<name>.png.
inline void keepPicture(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // Let pending layout changes (widgets just added or shown, a mode switch) settle first, as they would
    // before the next frame.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QVERIFY(widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}
