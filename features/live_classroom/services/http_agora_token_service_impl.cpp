/*
 * Asks the server for a media token with one GET per call; nothing is kept between calls, so a
 * renewal or a role change fetches anew.
 */
#include "features/live_classroom/services/http_agora_token_service_impl.h"

#include "core/network/api_client.h"

namespace {

const QString kTokenPath = QStringLiteral("/rtc/token");
const QString kChannelName = QStringLiteral("channelName");
const QString kRole = QStringLiteral("role");
const QString kPublisher = QStringLiteral("publisher");
const QString kSubscriber = QStringLiteral("subscriber");

} // namespace

HttpAgoraTokenServiceImpl::HttpAgoraTokenServiceImpl(ApiClient& api)
    : _api(api) {}

QCoro::Task<AgoraTokenResult> HttpAgoraTokenServiceImpl::fetchToken(QString channelName, bool publisher) {
    QVariantMap query;
    query.insert(kChannelName, channelName);
    query.insert(kRole, publisher ? kPublisher : kSubscriber);
    const std::optional<QJsonObject> data = co_await _api.get(kTokenPath, query);
    // The dereference below needs an object, so an answer without one ends here as ApiFormatError.
    if (!data)
        throw ApiFormatError("The media token answer is empty");
    co_return AgoraTokenResult::fromJson(*data);
}
