#pragma once

#include "features/live_classroom/models/class_session_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

// Where the running classes a supervisor may watch come from.
class SessionsDirectoryService {
public:
    virtual ~SessionsDirectoryService() = default;
    // The running sessions, in the server's order; only those of `quadrantBlock` when one is given.
    virtual QCoro::Task<QList<ClassSessionModel>> fetchLiveSessions(std::optional<int> quadrantBlock) = 0;
};
