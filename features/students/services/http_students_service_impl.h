/*
 * Answers the StudentsService calls with requests through one borrowed ApiClient. The methods are
 * coroutines, so a failure reaches the caller when it awaits the task.
 */
#pragma once

#include "features/students/services/students_service.h"

class ApiClient;

// StudentsService over the ApiClient.
class HttpStudentsServiceImpl : public StudentsService {
public:
    explicit HttpStudentsServiceImpl(ApiClient& api);

    QCoro::Task<QList<StudentChildModel>> listMyChildren() override;
    QCoro::Task<StudentChildModel> createChild(QString curriculum, QString gender, QString gradeLevel,
                                               QString guardianFullName, QString guardianRelation, QString name,
                                               QString scholarshipCode) override;
    QCoro::Task<StudentChildModel> regenerateAccessCode(QString childId) override;
    QCoro::Task<QList<EligibleProgramModel>> eligiblePrograms(EligibleProgramsQuery query, int page,
                                                              int pageSize) override;

private:
    // Not owned: the client must outlive this service and any of its coroutines still waiting for
    // an answer.
    ApiClient& _api;
};
