/*
 * Creates notice records, either from the server's JSON or from values given on this machine. Only
 * the id is required when reading JSON; the other members are replaced by defaults if they cannot
 * be used.
 */
#include "features/notifications/models/app_notification.h"

#include "core/utils/date_time.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"

namespace {
// A missing member, a null or a value of another type gives an empty text.
QString textOr(const QJsonObject& json, const char* key) {
    const QJsonValue value = jsonfield::member(json, key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

std::shared_ptr<AppNotification> AppNotification::fromJson(const QJsonObject& json) {
    auto notice = std::make_shared<AppNotification>();
    notice->id = jsonfield::requireString(json, "id");
    notice->title = textOr(json, "title");
    notice->body = textOr(json, "body");
    // A notice without a usable time counts as created now, so it sorts among the newest and gets
    // a new time with each fetch.
    notice->createdAt = datetime::fromServer(textOr(json, "createdAt")).value_or(QDateTime::currentDateTime());
    notice->isAlert = isExactlyTrue(jsonfield::member(json, "isAlert"));
    notice->isRead = isExactlyTrue(jsonfield::member(json, "isRead"));
    return notice;
}

std::shared_ptr<AppNotification> AppNotification::local(QString id, QString title, QString body, bool isAlert) {
    auto notice = std::make_shared<AppNotification>();
    notice->id = std::move(id);
    notice->title = std::move(title);
    notice->body = std::move(body);
    notice->createdAt = QDateTime::currentDateTime();
    notice->isAlert = isAlert;
    notice->isLocal = true;
    return notice;
}
