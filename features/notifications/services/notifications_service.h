#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QString>

class ApiClient;

// The server's notification list of the signed-in user, and marking one read.
class NotificationsService {
public:
    virtual ~NotificationsService() = default;
    // Every page of GET /notifications; an absent answer is an empty list.
    virtual QCoro::Task<QJsonArray> fetch() = 0;
    // PATCH /notifications/{id}/read, without a body.
    virtual QCoro::Task<> markRead(QString id) = 0;
};

class HttpNotificationsServiceImpl : public NotificationsService {
public:
    explicit HttpNotificationsServiceImpl(ApiClient& api)
        : _api(api) {}

    QCoro::Task<QJsonArray> fetch() override;
    QCoro::Task<> markRead(QString id) override;

private:
    ApiClient& _api;
};
