#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QTranslator;

// The application's own texts in the interface language. The code's source texts are Arabic; each area of the
// application has compiled catalogues named quorvane_<area>_<language>.qm. For an area without a catalogue of the
// language, a language written left to right falls back to the area's English texts and one written right to
// left to the Arabic source texts. Applying a language replaces whatever was installed before.
class AppTranslations {
public:
    // `directory` holds the compiled catalogues; by default data/translations beside the executable.
    explicit AppTranslations(QString directory = defaultDirectory());
    ~AppTranslations();
    AppTranslations(const AppTranslations&) = delete;
    AppTranslations& operator=(const AppTranslations&) = delete;

    // Installs the catalogues for `languageCode` ("ar", "en", "fr", ...) into the application.
    void apply(const QString& languageCode, bool rightToLeft);
    // The catalogue files installed now (file names, sorted); empty while the source texts show.
    QStringList installedFiles() const { return _files; }

    static QString defaultDirectory();

private:
    void _remove();

    QString _directory;
    std::vector<std::unique_ptr<QTranslator>> _translators;
    QStringList _files;
};
