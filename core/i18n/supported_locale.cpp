/*
 * Holds the fixed table of interface languages and looks entries up by code or by QLocale, the
 * latter reduced to its language code first.
 */
#include "core/i18n/supported_locale.h"

const QList<SupportedLocale>& SupportedLocale::all() {
    // Built on the first call and never changed afterwards, so pointers from find stay valid while
    // the program runs. Arabic must stay first because arabic() returns the front entry.
    static const QList<SupportedLocale> entries{
        {QStringLiteral("ar"), QStringLiteral("العربية"), true},
        {QStringLiteral("en"), QStringLiteral("English"), false},
        {QStringLiteral("fr"), QStringLiteral("Français"), false},
        {QStringLiteral("es"), QStringLiteral("Español"), false},
        {QStringLiteral("ur"), QStringLiteral("اردو"), true},
        {QStringLiteral("fa"), QStringLiteral("فارسی"), true},
        {QStringLiteral("so"), QStringLiteral("Soomaali"), false},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी"), false},
    };
    return entries;
}

const SupportedLocale* SupportedLocale::find(const QString& languageCode) {
    for (const auto& entry : all()) {
        // The match is exact: "fr" is found, "FR" and "fr_CA" are not.
        if (entry.languageCode == languageCode)
            return &entry;
    }
    return nullptr;
}

const SupportedLocale* SupportedLocale::find(const QLocale& locale) {
    // QLocale("de").name() is "de_DE"; only the language part decides.
    return find(QLocale::languageToCode(locale.language()));
}
