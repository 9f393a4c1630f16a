/*
 * Fetches a screen's configuration through the API client and turns failures, from an unfit key to
 * a malformed answer, into an empty result.
 */
#include "core/sdui/http_sdui_service_impl.h"

#include "core/network/api_client.h"

#include <QRegularExpression>
#include <cmath>

namespace {

const QString kPathPrefix = QStringLiteral("/sdui/");
const QString kPayloadKey = QStringLiteral("payload");
const QString kVersionKey = QStringLiteral("version");
// Keys name screens; anything else would change the path.
const QRegularExpression kKeyPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));

// JSON numbers are read as doubles, so an integer is a finite one without a fraction: 3.0 passes,
// 3.5 and the text "3" do not.
bool isInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::trunc(number) == number;
}

} // namespace

HttpSduiServiceImpl::HttpSduiServiceImpl(ApiClient& api)
    : _api(api) {}

QCoro::Task<std::optional<SduiFetchResult>> HttpSduiServiceImpl::fetchConfig(QString key) {
    // An empty key or one such as "a/b" ends here, before a request is made.
    if (!kKeyPattern.match(key).hasMatch())
        co_return std::nullopt;
    std::optional<QJsonObject> data;
    try {
        const QString path = kPathPrefix + key;
        data = co_await _api.get(path);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!data || data->isEmpty())
        co_return std::nullopt;
    const QJsonValue payload = data->value(kPayloadKey);
    // A missing member reads as undefined and fails its check. The version is required, though
    // only the payload is passed on.
    if (!payload.isObject() || !isInteger(data->value(kVersionKey)))
        co_return std::nullopt;
    SduiFetchResult result;
    result.payload = payload.toObject();
    co_return result;
}
