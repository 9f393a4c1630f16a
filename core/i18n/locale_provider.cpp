/*
 * Keeps the current language as a pointer into the table of supported languages and changes it
 * from two coroutines, one reading storage and one writing it. Both note the generation before
 * they suspend and compare it on resuming, so an outdated result changes nothing.
 */
#include "core/i18n/locale_provider.h"

#include "core/services/secure_storage_service.h"

#include <QPointer>

LocaleProvider::LocaleProvider(SecureStorageService& storage, QObject* parent)
    : QObject(parent)
    , _storage(storage)
    , _entry(&SupportedLocale::arabic()) {}

bool LocaleProvider::isRtl() const {
    const auto* entry = SupportedLocale::find(_entry->languageCode);
    return (entry ? *entry : SupportedLocale::arabic()).rtl;
}

QCoro::Task<> LocaleProvider::restore() {
    QPointer<LocaleProvider> self(this);
    const int generation = _generation;
    std::optional<QString> stored;
    try {
        stored = co_await _storage.readPreferredLocale();
    } catch (...) {
        co_return;
    }
    // self comes first: if the provider was destroyed during the wait, reading its members would
    // be invalid.
    if (!self || _disposed || _generation != generation || !stored)
        co_return;
    const auto* entry = SupportedLocale::find(*stored);
    if (!entry)
        co_return;
    _entry = entry;
    Q_EMIT changed();
}

QCoro::Task<> LocaleProvider::setLocale(QLocale locale) {
    const auto* entry = SupportedLocale::find(locale);
    if (!entry || _disposed)
        co_return;
    QPointer<LocaleProvider> self(this);
    const int generation = ++_generation;
    _entry = entry;
    _saveFailed = false;
    Q_EMIT changed();
    // A slot connected to changed may have destroyed the provider, and _storage is reached through
    // it.
    if (!self)
        co_return;

    bool stored = true;
    try {
        const QString code = entry->languageCode;
        co_await _storage.savePreferredLocale(code);
    } catch (...) {
        stored = false;
    }
    // Choosing fr (generation 1) and then en (generation 2) makes a late failure for fr end here.
    if (stored || !self || _disposed || _generation != generation)
        co_return;
    _saveFailed = true;
    Q_EMIT changed();
}
