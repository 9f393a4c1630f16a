/*
 * Installs the one Qt catalogue that matches a language code. The previous catalogue goes before
 * the new one is looked for, so a failed apply leaves none installed and _installed empty.
 */
#include "core/i18n/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslations::QtTranslations(QString directory)
    : _directory(std::move(directory)) {}

QtTranslations::~QtTranslations() {
    _remove();
}

QString QtTranslations::defaultDirectory() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::apply(const QString& languageCode) {
    _remove();
    // The exact file only: QTranslator::load would otherwise try shorter names ("qtbase.qm") on its own.
    const QString file = QDir(_directory).filePath(QStringLiteral("qtbase_") + languageCode + QStringLiteral(".qm"));
    auto translator = std::make_unique<QTranslator>();
    // An empty code would name qtbase_.qm, so it is refused first; load runs only once the exact
    // file is known to exist.
    if (languageCode.isEmpty() || !QFileInfo::exists(file) || !translator->load(file))
        return false;
    QCoreApplication::installTranslator(translator.get());
    _translator = std::move(translator);
    _installed = languageCode;
    return true;
}

void QtTranslations::_remove() {
    // The application must let go of the translator before reset deletes it.
    if (_translator)
        QCoreApplication::removeTranslator(_translator.get());
    _translator.reset();
    _installed.clear();
}
