#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

// The phone-number rule of the sign-in screens: a Yemeni mobile number, with or without the country prefix.
class YemeniPhoneValidator {
public:
    static inline const QString kErrorPhoneRequired = QStringLiteral("errorPhoneRequired");
    static inline const QString kErrorPhoneInvalid = QStringLiteral("errorPhoneInvalid");

    // Trims, drops every space and hyphen, and matches the whole rest against the pattern.
    static bool isValid(const QString& text);
    // A message key ("errorPhoneRequired", "errorPhoneInvalid"), or none when the number is acceptable.
    static std::optional<QString> validate(const std::optional<QString>& text);

private:
    static const QRegularExpression _pattern;
};
