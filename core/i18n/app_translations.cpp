/*
 * Picks one compiled catalogue per area and installs each as a translator. apply first takes out
 * what an earlier call installed, then scans the directory, settles on a file for each area and
 * loads those. _translators owns the installed objects and _files names them, so both are filled
 * and emptied together.
 */
#include "core/i18n/app_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>

namespace {
const QString kSourceLanguage = QStringLiteral("ar");
const QString kFallbackLanguage = QStringLiteral("en");
} // namespace

AppTranslations::AppTranslations(QString directory)
    : _directory(std::move(directory)) {}

AppTranslations::~AppTranslations() {
    _remove();
}

QString AppTranslations::defaultDirectory() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/translations"));
}

void AppTranslations::apply(const QString& languageCode, bool rightToLeft) {
    _remove();
    if (languageCode.isEmpty() || languageCode == kSourceLanguage)
        return;

    // area → the catalogue to use: the language's own, else (left to right only) the English one.
    static const QRegularExpression name(QStringLiteral("^quorvane_(.+)_([a-z]{2,3})\\.qm$"));
    QMap<QString, QString> chosen;
    const QDir dir(_directory);
    for (const QString& file : dir.entryList({QStringLiteral("quorvane_*.qm")}, QDir::Files, QDir::Name)) {
        const auto match = name.match(file);
        if (!match.hasMatch())
            continue;
        // The area match is greedy and may hold underscores: quorvane_live_class_fr.qm gives
        // live_class and fr.
        const QString area = match.captured(1);
        const QString language = match.captured(2);
        // Files arrive sorted by name, so both orders must work. For fr, the area's en file goes
        // in first and insert replaces it; for de, the de file is already there and contains keeps
        // en out.
        if (language == languageCode)
            chosen.insert(area, file);
        else if (language == kFallbackLanguage && !rightToLeft && !chosen.contains(area))
            chosen.insert(area, file);
    }

    for (const QString& file : std::as_const(chosen)) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(dir.filePath(file))) {
            qWarning("translations: cannot load %s", qPrintable(file));
            continue;
        }
        // Qt does not take ownership, so the translator must be kept alive in _translators while
        // installed.
        QCoreApplication::installTranslator(translator.get());
        _translators.push_back(std::move(translator));
        _files << file;
    }
    _files.sort();
}

void AppTranslations::_remove() {
    for (const auto& translator : _translators)
        QCoreApplication::removeTranslator(translator.get());
    _translators.clear();
    _files.clear();
}
