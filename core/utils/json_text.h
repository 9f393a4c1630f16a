#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <cmath>

// The text form of a JSON value as the server sent it: texts as they are, numbers in their shortest exact form
// (42, 3.5), true/false, objects and arrays as compact JSON; empty for null or absent.
inline QString jsonTextForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Whole numbers print without an exponent (a version such as 20250101 stays readable).
        const double number = value.toDouble();
        if (std::abs(number) < 9007199254740992.0 && number == std::trunc(number))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Only the JSON value true counts; "true" as text, 1 and absent do not.
inline bool isExactlyTrue(const QJsonValue& value) {
    return value.isBool() && value.toBool();
}

inline bool isExactlyFalse(const QJsonValue& value) {
    return value.isBool() && !value.toBool();
}
