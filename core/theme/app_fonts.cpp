/*
 * Registers each .ttf and .otf file lying directly in a directory with Qt and collects the names
 * of the families they yield, once each, in order of file name.
 */
#include "core/theme/app_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

QString defaultFontsDirectory() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts"));
}

QStringList loadApplicationFonts(const QString& directory) {
    QStringList families;
    const QDir dir(directory);
    const auto files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const auto& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A negative id is Qt's sign that the file could not be loaded; the files after it are
        // still tried.
        if (id < 0) {
            qWarning("fonts: cannot load %s", qPrintable(file));
            continue;
        }
        for (const auto& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}
