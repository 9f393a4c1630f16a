#pragma once

#include "core/i18n/supported_locale.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>

class SecureStorageService;

// The language of the user interface: one of the supported languages, Arabic until the stored choice is
// restored or the user picks another. Every choice is stored; a choice that cannot be stored stays in effect
// for the running process and raises saveFailed.
//
// _generation orders the asynchronous results: each accepted choice raises it, so a restore that finishes
// after the user chose does not overwrite the choice, and only the storing of the latest choice may set
// saveFailed.
class LocaleProvider : public QObject {
    Q_OBJECT

public:
    explicit LocaleProvider(SecureStorageService& storage, QObject* parent = nullptr);

    QLocale locale() const { return _entry->locale(); }
    QString languageCode() const { return _entry->languageCode; }
    const SupportedLocale& entry() const { return *_entry; }
    bool isRtl() const;
    Qt::LayoutDirection layoutDirection() const { return isRtl() ? Qt::RightToLeft : Qt::LeftToRight; }
    bool saveFailed() const { return _saveFailed; }

    // Reads the stored language and applies it when it is supported. Failures are ignored.
    QCoro::Task<> restore();
    // Switches to a supported language (others are ignored) and stores it. Never throws.
    QCoro::Task<> setLocale(QLocale locale);
    // Later results of restore and setLocale are ignored.
    void dispose() { _disposed = true; }

Q_SIGNALS:
    void changed();

private:
    SecureStorageService& _storage;
    const SupportedLocale* _entry;
    bool _saveFailed = false;
    int _generation = 0;
    bool _disposed = false;
};
