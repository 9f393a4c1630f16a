#pragma once

#include "core/sdui/sdui_service.h"

class ApiClient;

// SduiService over the platform's REST interface: GET /sdui/{key}, whose data holds "payload" (an object)
// and "version" (an integer).
class HttpSduiServiceImpl : public SduiService {
public:
    explicit HttpSduiServiceImpl(ApiClient& api);

    QCoro::Task<std::optional<SduiFetchResult>> fetchConfig(QString key) override;

private:
    ApiClient& _api;
};
