/*
 * Fetches the whole list of running classes, then narrows it to one quadrant block on this side.
 */
#include "features/live_classroom/services/http_sessions_directory_service_impl.h"

#include "core/network/api_client.h"

namespace {
const QString kLiveClassesPath = QStringLiteral("/supervisor/classes");
}

QCoro::Task<QList<ClassSessionModel>>
HttpSessionsDirectoryServiceImpl::fetchLiveSessions(std::optional<int> quadrantBlock) {
    const std::optional<QJsonArray> items = co_await _api.getList(kLiveClassesPath);
    // An answer without a list counts as no running classes, not as a failure.
    QList<ClassSessionModel> sessions = parseSessions(items.value_or(QJsonArray()));
    if (quadrantBlock) {
        const int block = *quadrantBlock;
        sessions.removeIf([block](const ClassSessionModel& session) { return session.quadrantBlock != block; });
    }
    co_return sessions;
}
