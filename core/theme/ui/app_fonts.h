#pragma once

#include <QString>
#include <QStringList>

// data/fonts beside the executable, where the build puts the bundled fonts.
QString defaultFontsDirectory();

// Registers every font file (.ttf, .otf) of `directory` with the application. Returns the families that
// were registered; a missing directory or an unreadable file is skipped (the system fonts stand in).
QStringList loadApplicationFonts(const QString& directory = defaultFontsDirectory());

// Which files of the bundled fonts to register: those of the given families, or all the others.
enum class FontFiles { of, allBut };

// Registers part of the bundled fonts, so that start-up can register the fonts the first page draws with
// before it and the rest after it. A file belongs to the family its name starts with, spaces left out
// ("MaterialIcons-Regular.ttf" is "Material Icons"). Registering both parts registers every file once.
QStringList loadApplicationFonts(const QStringList& families, FontFiles which,
                                 const QString& directory = defaultFontsDirectory());
