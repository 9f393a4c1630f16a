/*
 * Checks phone numbers against one pattern after stripping separators, and turns the outcome into
 * a message key.
 */
#include "features/auth/models/yemeni_phone_validator.h"

// "+967 771-234-567" is compacted to "+967771234567": prefix "+967", operator digits "77", then
// the seven digits "1234567".
const QRegularExpression
    YemeniPhoneValidator::_pattern(QStringLiteral("^(?:\\+967|00967|0)?(?:77|73|71|70|78)\\d{7}$"));

bool YemeniPhoneValidator::isValid(const QString& text) {
    QString compact = text.trimmed();
    compact.remove(QLatin1Char(' '));
    compact.remove(QLatin1Char('-'));
    return _pattern.match(compact).hasMatch();
}

std::optional<QString> YemeniPhoneValidator::validate(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return kErrorPhoneRequired;
    if (!isValid(*text))
        return kErrorPhoneInvalid;
    return std::nullopt;
}
