#include "core/utils/money.h"

#include "core/network/api_exception.h"
#include "core/utils/bidi_text.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The value of a decimal digit in the scripts users type amounts in (Latin, Arabic-Indic, Extended
// Arabic-Indic as Persian and Urdu keyboards give); -1 for anything else.
int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return -1;
}

bool isDecimalPoint(QChar c) {
    return c == u'.' || c == QChar(0x066B); // Arabic decimal separator
}

struct Exact {
    bool isDecimal = false; // the text is a plain decimal number
    bool tooLarge = false;
    qint64 minor = 0;
};

// A plain decimal text ("1250", "99.5", ".75", "٣٫٥") to hundredths, exactly; digits past the hundredths round
// half away from zero. Integer digits stop accumulating past the limit, so any length is safe.
Exact exactDecimal(QStringView text) {
    Exact result;
    qint64 units = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool inFraction = false;
    bool anyDigit = false;
    for (const QChar c : text) {
        if (isDecimalPoint(c)) {
            if (inFraction)
                return {};
            inFraction = true;
            continue;
        }
        const int digit = digitValue(c);
        if (digit < 0)
            return {};
        anyDigit = true;
        if (!inFraction) {
            if (units <= Money::kMaxUnits)
                units = units * 10 + digit;
        } else if (fractionDigits < 2) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (fractionDigits == 2) {
            roundUp = digit >= 5;
            ++fractionDigits;
        }
    }
    if (!anyDigit)
        return {};
    result.isDecimal = true;
    for (; fractionDigits < 2; ++fractionDigits)
        fraction *= 10;
    if (units > Money::kMaxUnits) {
        result.tooLarge = true;
        return result;
    }
    result.minor = units * Money::kMinorPerUnit + fraction + (roundUp ? 1 : 0);
    result.tooLarge = result.minor > Money::kMaxMinor;
    return result;
}

MoneyReading refused(Money::Refusal refusal) {
    return {std::nullopt, refusal};
}

MoneyReading fromExact(const Exact& exact) {
    if (exact.tooLarge)
        return refused(Money::Refusal::tooLarge);
    return {Money::fromMinor(exact.minor), {}};
}

// A binary number goes through its shortest decimal text, which is the decimal the server wrote.
MoneyReading fromDouble(double number) {
    if (!std::isfinite(number))
        return refused(Money::Refusal::notFinite);
    if (number < 0)
        return refused(Money::Refusal::negative);
    if (number > double(Money::kMaxUnits) + 1)
        return refused(Money::Refusal::tooLarge);
    if (number == 0) // also -0, which would print with its sign
        return {Money(), {}};
    return fromExact(exactDecimal(QString::number(number, 'f', QLocale::FloatingPointShortest)));
}

// The words number parsers of various languages read as NaN or an infinity, with or without a sign.
bool isNonFiniteWord(QStringView text) {
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.mid(1);
    for (const char* word : {"nan", "inf", "infinity"}) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

quint64 magnitude(qint64 value) {
    return value < 0 ? 0 - quint64(value) : quint64(value);
}

QString padded2(quint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

[[noreturn]] void failMember(const char* key, const std::string& reason) {
    throw ApiFormatError(std::string("Member \"") + key + "\" must be an amount of money (" + reason + ")");
}

} // namespace

Money Money::fromUnits(qint64 units) {
    return Money(1) * units * kMinorPerUnit;
}

MoneyReading Money::parse(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refused(Refusal::notANumber);
    const Exact exact = exactDecimal(trimmed);
    if (exact.isDecimal)
        return fromExact(exact);
    if (isNonFiniteWord(trimmed))
        return refused(Refusal::notFinite);
    // Signs and exponents: what the number says decides.
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return fromDouble(number);
    if (std::isinf(number))
        return refused(Refusal::tooLarge);
    return refused(Refusal::notANumber);
}

MoneyReading Money::read(const QJsonValue& value) {
    if (value.isDouble())
        return fromDouble(value.toDouble());
    if (value.isString())
        return parse(value.toString());
    return refused(Refusal::wrongType);
}

std::optional<Money> Money::optional(const QJsonObject& record, const char* key) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const MoneyReading reading = read(value);
    if (!reading.money)
        failMember(key, refusalName(reading.refusal));
    return reading.money;
}

Money Money::require(const QJsonObject& record, const char* key) {
    if (auto money = optional(record, key))
        return *money;
    failMember(key, "missing");
}

Money Money::operator+(Money other) const {
    qint64 sum = 0;
    if (__builtin_add_overflow(_minor, other._minor, &sum))
        throw std::overflow_error("amount of money out of range");
    return Money(sum);
}

Money Money::operator-(Money other) const {
    qint64 difference = 0;
    if (__builtin_sub_overflow(_minor, other._minor, &difference))
        throw std::overflow_error("amount of money out of range");
    return Money(difference);
}

Money Money::operator*(qint64 count) const {
    qint64 product = 0;
    if (__builtin_mul_overflow(_minor, count, &product))
        throw std::overflow_error("amount of money out of range");
    return Money(product);
}

QString Money::amountText(Decimals decimals) const {
    const quint64 minor = magnitude(_minor);
    const quint64 perUnit = quint64(kMinorPerUnit);
    QString digits;
    const bool showFraction = decimals == Decimals::two || (decimals == Decimals::twoWhenFractional && hasFraction());
    if (showFraction)
        digits = QString::number(minor / perUnit) + u'.' + padded2(minor % perUnit);
    else // halves away from zero: the magnitude rounds half up
        digits = QString::number(minor / perUnit + (minor % perUnit >= perUnit / 2 ? 1 : 0));
    // No "-0" for a small negative amount that rounds to nothing.
    const bool negative =
        _minor < 0 && std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return negative ? u'-' + digits : digits;
}

QString Money::text(Decimals decimals) const {
    const QString amount = amountText(decimals);
    // A minus sign is neutral and would drift to the far side of the number in a right-to-left line.
    return QCoreApplication::translate("Money", "%1 ريال").arg(_minor < 0 ? isolate(amount) : amount);
}

const char* Money::refusalName(Refusal refusal) {
    switch (refusal) {
    case Refusal::notANumber:
        return "not a number";
    case Refusal::negative:
        return "negative";
    case Refusal::notFinite:
        return "not finite";
    case Refusal::tooLarge:
        return "too large";
    case Refusal::wrongType:
        return "neither a number nor a text";
    }
    return "unknown";
}
