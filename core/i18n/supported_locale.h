#pragma once

#include <QList>
#include <QLocale>
#include <QString>

// One language the user interface can be shown in.
struct SupportedLocale {
    QString languageCode; // ISO 639-1, as stored under "preferred_locale"
    QString nativeName;   // the language's name in itself, as the language dialog shows it
    bool rtl;

    QLocale locale() const { return QLocale(languageCode); }

    // The supported languages in their fixed order (the language dialog's order); Arabic first.
    static const QList<SupportedLocale>& all();
    // The entry for a language code ("ar", "en", ...), or null when the language is not supported.
    static const SupportedLocale* find(const QString& languageCode);
    static const SupportedLocale* find(const QLocale& locale);
    static const SupportedLocale& arabic() { return all().front(); }
};
