#pragma once

#include "features/live_classroom/services/sessions_directory_service.h"

class ApiClient;

// The sessions directory over the REST client: GET /supervisor/classes, in one request.
class HttpSessionsDirectoryServiceImpl : public SessionsDirectoryService {
public:
    explicit HttpSessionsDirectoryServiceImpl(ApiClient& api)
        : _api(api) {}

    QCoro::Task<QList<ClassSessionModel>> fetchLiveSessions(std::optional<int> quadrantBlock) override;

private:
    ApiClient& _api;
};
