/*
 * Declares the token source that works over HTTP and holds no state but its client.
 */
#pragma once

#include "features/live_classroom/services/agora_token_service.h"

class ApiClient;

// AgoraTokenService over the ApiClient: GET /rtc/token?channelName=…&role=publisher|subscriber.
class HttpAgoraTokenServiceImpl : public AgoraTokenService {
public:
    explicit HttpAgoraTokenServiceImpl(ApiClient& api);

    QCoro::Task<AgoraTokenResult> fetchToken(QString channelName, bool publisher) override;

private:
    // Not owned: it must outlive this service and its suspended fetches.
    ApiClient& _api;
};
