#include "core/network/api_exception.h"

ApiException::ApiException(QString message, std::optional<int> statusCode)
    : _message(std::move(message))
    , _statusCode(statusCode)
    , _what(toString().toStdString()) {}

QString ApiException::toString() const {
    const QString status = _statusCode ? QString::number(*_statusCode) : QStringLiteral("null");
    return QStringLiteral("ApiException(%1): %2").arg(status, _message);
}
