/*
 * Registers bundled fonts with Qt, either a whole directory or a part of it chosen by family. Both
 * public overloads run the same loop and differ only in the predicate they pass, which judges the
 * bare file name before the font is loaded. The family names come back once each, in order of file
 * name.
 */
#include "core/theme/ui/app_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <algorithm>

namespace {

// Whether the file name `file` is one of `family`'s: it starts with the family's name without spaces, and
// no other letter follows ("Inter-Bold.otf" is Inter's, "InterDisplay-Bold.otf" is not).
bool belongsTo(const QString& file, const QString& family) {
    QString stem = family;
    stem.remove(QLatin1Char(' '));
    // The size is compared first because at() needs a valid index. For "Inter" the character
    // looked at is number 5: '-' in "Inter-Bold.otf", 'D' in "InterDisplay-Bold.otf".
    return file.startsWith(stem, Qt::CaseInsensitive) &&
           (file.size() == stem.size() || !file.at(stem.size()).isLetterOrNumber());
}

template <typename Wanted> QStringList loadFonts(const QString& directory, Wanted wanted) {
    QStringList families;
    const QDir dir(directory);
    const auto files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const auto& file : files) {
        if (!wanted(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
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

} // namespace

QString defaultFontsDirectory() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts"));
}

QStringList loadApplicationFonts(const QString& directory) {
    return loadFonts(directory, [](const QString&) { return true; });
}

QStringList loadApplicationFonts(const QStringList& families, FontFiles which, const QString& directory) {
    return loadFonts(directory, [&families, which](const QString& file) {
        const bool listed =
            std::any_of(families.cbegin(), families.cend(), [&file](const QString& f) { return belongsTo(file, f); });
        // The comparison turns the test round for allBut: a listed file gives true == false and is
        // skipped, an unlisted one gives false == false and is loaded.
        return listed == (which == FontFiles::of);
    });
}
