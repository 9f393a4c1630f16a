#pragma once

#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// Whole numbers read from server JSON. A double outside the target type's range (1e300, a hostile or broken
// server) must never be cast as it is: that is undefined behaviour. Every reader goes through these.
namespace jsonnumber {

// `number` cut towards zero and held within int's range; none for NaN and the infinities.
inline std::optional<int> truncatedInt(double number) {
    if (!std::isfinite(number))
        return std::nullopt;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(number, lowest, highest)));
}

// A JSON number cut to an int (clamped); with `lenientText`, a number sent as text too. None otherwise.
inline std::optional<int> truncatedInt(const QJsonValue& value, bool lenientText = false) {
    if (value.isDouble())
        return truncatedInt(value.toDouble());
    if (lenientText && value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return truncatedInt(number);
    }
    return std::nullopt;
}

// `a` × `b` held within int's range.
inline int clampedProduct(int a, int b) {
    return *truncatedInt(static_cast<double>(a) * static_cast<double>(b));
}

// A JSON number cut to a 64-bit integer, when the result is exact (|n| ≤ 2^53); none for anything else.
inline std::optional<qint64> exactInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double truncated = std::trunc(value.toDouble());
    constexpr double limit = 9007199254740992.0; // 2^53: every integer up to here is exact
    if (!std::isfinite(truncated) || std::fabs(truncated) > limit)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

} // namespace jsonnumber
