/*
 * Reads single values out of a navigation's argument map and checks their type before handing them
 * on. The readers share one pattern: a missing key or a null value gives the fallback or nothing,
 * and a value of another type throws RouteArgumentError. Nothing is converted between kinds, so
 * the text "5" is not accepted as an integer.
 */
#include "core/router/route_args.h"

RouteArgumentError::RouteArgumentError(const QString& key, const char* expected)
    : std::runtime_error(
          QStringLiteral("navigation argument \"%1\" must be %2").arg(key, QLatin1String(expected)).toStdString())
    , _key(key) {}

namespace RouteArgs {

QString text(const QVariantMap& extra, const QString& key, const QString& fallback) {
    const auto it = extra.constFind(key);
    if (it == extra.cend() || it->isNull())
        return fallback;
    if (it->typeId() != QMetaType::QString)
        throw RouteArgumentError(key, "a text");
    return it->toString();
}

std::optional<QString> optionalText(const QVariantMap& extra, const QString& key) {
    const auto it = extra.constFind(key);
    if (it == extra.cend() || it->isNull())
        return std::nullopt;
    if (it->typeId() != QMetaType::QString)
        throw RouteArgumentError(key, "a text");
    return it->toString();
}

int integer(const QVariantMap& extra, const QString& key, int fallback) {
    const auto it = extra.constFind(key);
    if (it == extra.cend() || it->isNull())
        return fallback;
    // The same number can arrive as any of these types, depending on the C++ type it was stored
    // from. A double is rejected even when whole, so 3.0 throws.
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return it->toInt();
    default:
        throw RouteArgumentError(key, "an integer");
    }
}

std::optional<bool> optionalBool(const QVariantMap& extra, const QString& key) {
    const auto it = extra.constFind(key);
    if (it == extra.cend() || it->isNull())
        return std::nullopt;
    if (it->typeId() != QMetaType::Bool)
        throw RouteArgumentError(key, "true or false");
    return it->toBool();
}

} // namespace RouteArgs
