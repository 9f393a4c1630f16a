/*
 * Carries out the notification calls over the API client; failures are not caught here and reach
 * the awaiting caller.
 */
#include "features/notifications/services/notifications_service.h"

#include "core/network/api_client.h"

namespace {
const QString kNotificationsPath = QStringLiteral("/notifications");

QString readPath(const QString& id) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    return QStringLiteral("/notifications/%1/read").arg(QString::fromLatin1(QUrl::toPercentEncoding(id)));
}
} // namespace

QCoro::Task<QJsonArray> HttpNotificationsServiceImpl::fetch() {
    const std::optional<QJsonArray> items = co_await _api.getList(kNotificationsPath);
    co_return items.value_or(QJsonArray());
}

QCoro::Task<> HttpNotificationsServiceImpl::markRead(QString id) {
    co_await _api.patch(readPath(id));
}
