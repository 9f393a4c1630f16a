#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class ApiClient;

// Reports a student's leaving of a monitored lesson to the server.
class ViolationService {
public:
    virtual ~ViolationService() = default;
    // POST /monitoring/violations with `classSessionId` (when given), `type` "LESSON" and `subject`. Never
    // fails: the answer is not read and every failure is logged and swallowed.
    virtual QCoro::Task<> reportLessonViolation(std::optional<QString> sessionId, QString subject) = 0;
};

class HttpViolationServiceImpl : public ViolationService {
public:
    explicit HttpViolationServiceImpl(ApiClient& api);
    QCoro::Task<> reportLessonViolation(std::optional<QString> sessionId, QString subject) override;

private:
    ApiClient& _api;
};
