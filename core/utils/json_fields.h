#pragma once

#include "core/network/api_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <optional>
#include <string>

// Strict readers for members of server records. Absent members take the caller's default; JSON null counts
// as absent for optional members; a present member of the wrong type, or a missing required one, throws
// ApiFormatError and so fails the whole record.
namespace jsonfield {

[[noreturn]] inline void fail(const char* key, const char* expected) {
    throw ApiFormatError(std::string("Member \"") + key + "\" must be " + expected);
}

inline QJsonValue member(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key));
}

inline bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

inline QString requireString(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

inline std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

inline bool optionalBool(const QJsonObject& object, const char* key, bool fallback) {
    const QJsonValue value = member(object, key);
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        fail(key, "a boolean");
    return value.toBool();
}

inline std::optional<double> optionalNumber(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, "a number");
    return value.toDouble();
}

inline QJsonObject requireObject(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (!value.isObject())
        fail(key, "an object");
    return value.toObject();
}

inline std::optional<QJsonArray> optionalArray(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isArray())
        fail(key, "a list");
    return value.toArray();
}

// A boolean that counts only when it is the value true; any other value or type is false.
inline bool isTrue(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    return value.isBool() && value.toBool();
}

} // namespace jsonfield
