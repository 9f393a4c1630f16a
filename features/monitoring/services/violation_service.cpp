#include "features/monitoring/services/violation_service.h"

#include "core/network/api_client.h"

#include <QJsonObject>

namespace {

const QString kViolationsPath = QStringLiteral("/monitoring/violations");

// Built outside the coroutine (g++ 12 miscompiles string literals inside one).
QJsonObject lessonViolationBody(const std::optional<QString>& sessionId, const QString& subject) {
    QJsonObject body;
    if (sessionId)
        body.insert(QStringLiteral("classSessionId"), *sessionId);
    body.insert(QStringLiteral("type"), QStringLiteral("LESSON"));
    body.insert(QStringLiteral("subject"), subject);
    return body;
}

} // namespace

HttpViolationServiceImpl::HttpViolationServiceImpl(ApiClient& api)
    : _api(api) {}

QCoro::Task<> HttpViolationServiceImpl::reportLessonViolation(std::optional<QString> sessionId, QString subject) {
    const QJsonObject body = lessonViolationBody(sessionId, subject);
    try {
        co_await _api.post(kViolationsPath, body);
    } catch (const std::exception&) {
        // The class goes on whatever the server says; the ApiClient has logged the failure with its kind.
    }
}
