#pragma once

#include <QString>
#include <QStringList>

// data/fonts beside the executable, where the build puts the bundled fonts.
QString defaultFontsDirectory();

// Registers every font file (.ttf, .otf) of `directory` with the application. Returns the families that
// were registered; a missing directory or an unreadable file is skipped (the system fonts stand in).
QStringList loadApplicationFonts(const QString& directory = defaultFontsDirectory());
