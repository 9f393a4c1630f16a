#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>

class QJsonObject;
class QJsonValue;
struct MoneyReading;

// An amount of money in riyals, held as a whole number of hundredths (the currency's minor unit), so that sums
// and differences are exact: adding 0.1 ten times is 1, never 0.9999999. Amounts come from the server as JSON
// numbers or as texts; both are read through the decimal text, never through a binary fraction (1.005 is 1.01,
// where 1.005 × 100 in floating point is 100.49999).
//
// Reading refuses what no real amount looks like: negative amounts, NaN and the infinities, more than
// kMaxUnits riyals, texts that are not decimal numbers and JSON values of another type. Server records fail
// with ApiFormatError; text typed by the user gives a refusal the page can explain.
class Money {
public:
    static constexpr qint64 kMinorPerUnit = 100;
    // The largest amount read from outside: far above any fee, balance or payout, far below where totals of
    // many amounts could overflow.
    static constexpr qint64 kMaxUnits = 1'000'000'000;
    static constexpr qint64 kMaxMinor = kMaxUnits * kMinorPerUnit;

    // How many decimals an amount is written with.
    enum class Decimals {
        whole,             // rounded to a whole riyal, halves away from zero: 1234.5 → "1235"
        twoWhenFractional, // "150" for a whole amount, "99.50" otherwise
        two,               // always two: "150.00"
    };

    // Why a text or value is not an amount.
    enum class Refusal { notANumber, negative, notFinite, tooLarge, wrongType };

    constexpr Money() = default;
    static constexpr Money fromMinor(qint64 minor) { return Money(minor); }
    static Money fromUnits(qint64 units);

    // A decimal text: Latin or Arabic-Indic digits, "." or "٫" before the fraction, blanks around it. Digits past
    // the hundredths round half away from zero. Texts that only a number parser reads ("1e3", "+5") count by the
    // number they hold.
    static MoneyReading parse(QStringView text);
    // A JSON number or a number sent as text, as above.
    static MoneyReading read(const QJsonValue& value);
    // The member `key` of a server record; throws ApiFormatError naming the member and the reason.
    static Money require(const QJsonObject& record, const char* key);
    // As require, but absent and null give none.
    static std::optional<Money> optional(const QJsonObject& record, const char* key);

    constexpr qint64 minor() const { return _minor; }
    constexpr bool isZero() const { return _minor == 0; }
    constexpr bool hasFraction() const { return _minor % kMinorPerUnit != 0; }

    // Checked: a result past the 64-bit range throws std::overflow_error rather than wrapping.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    Money operator*(qint64 count) const;
    constexpr auto operator<=>(const Money&) const = default;

    // The amount alone, in Latin digits as every number of the application is written, with "." before the
    // fraction and "-" before a negative amount: "1235", "99.50".
    QString amountText(Decimals decimals) const;
    // "{amount} ريال" through the translations (QCoreApplication::translate("Money", …)).
    QString text(Decimals decimals) const;

    // A short English name of a refusal, for logs and failure details.
    static const char* refusalName(Refusal refusal);

private:
    constexpr explicit Money(qint64 minor)
        : _minor(minor) {}

    qint64 _minor = 0;
};

// An amount, or why there is none.
struct MoneyReading {
    std::optional<Money> money;
    Money::Refusal refusal = Money::Refusal::notANumber; // meaningful only without money
};
