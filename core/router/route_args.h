#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// A navigation argument of the wrong type: the page cannot be built and shows an error page instead.
class RouteArgumentError : public std::runtime_error {
public:
    explicit RouteArgumentError(const QString& key, const char* expected);
    const QString& key() const { return _key; }

private:
    QString _key;
};

// Typed readers of a navigation's extra object. Absent keys (and an absent extra) give the default; a
// present value of another type throws RouteArgumentError.
namespace RouteArgs {
QString text(const QVariantMap& extra, const QString& key, const QString& fallback = QString());
std::optional<QString> optionalText(const QVariantMap& extra, const QString& key);
int integer(const QVariantMap& extra, const QString& key, int fallback = 0);
std::optional<bool> optionalBool(const QVariantMap& extra, const QString& key);
} // namespace RouteArgs
