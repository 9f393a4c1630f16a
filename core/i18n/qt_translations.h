#pragma once

#include <QString>
#include <memory>

class QTranslator;

// Qt's own texts (standard buttons, context menus, file and colour dialogs) in the interface language.
// For a language Qt has no catalogue of, Qt's own texts stay in English while the application's texts are
// unaffected. Only one catalogue is installed at a time; the previous one is removed on every apply.
class QtTranslations {
public:
    // `directory` holds Qt's qtbase_<lang>.qm catalogues; by default the Qt installation's translations.
    explicit QtTranslations(QString directory = defaultDirectory());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Installs the catalogue of `languageCode` ("ar", "fr", ...) into the application. Returns false when
    // there is none and Qt's English texts are used.
    bool apply(const QString& languageCode);
    // The language whose catalogue is installed, or empty for English.
    QString installedLanguage() const { return _installed; }

    static QString defaultDirectory();

private:
    void _remove();

    QString _directory;
    std::unique_ptr<QTranslator> _translator;
    QString _installed;
};
