#pragma once

#include "features/exams/models/attempt_record.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// One row of the teacher's exam list.
struct MyExam {
    QString id;
    QString title;
    QString subject;
    bool published = false;
    int questionCount = 0;
    int attemptCount = 0;

    static MyExam fromJson(const QJsonObject& object);
};

// The platform's exam engine over the ApiClient. Ids are percent-encoded into their path segment, and an id
// that is not plain (AttemptRecord::isPlainId) is refused before anything is sent. Attempt calls answer the
// attempt record, read strictly (a malformed one fails with ApiFormatError).
class ExamEngineService {
public:
    explicit ExamEngineService(ApiClient& api)
        : _api(api) {}

    QCoro::Task<AttemptRecord> start(QString examId);
    QCoro::Task<AttemptRecord> current(QString attemptId);
    // Without `selectedIndex` the question is sent unanswered.
    QCoro::Task<AttemptRecord> answer(QString attemptId, QJsonValue questionId, std::optional<int> selectedIndex);
    QCoro::Task<> terminate(QString attemptId);

    // The id of the created exam.
    QCoro::Task<QString> create(QJsonObject exam);
    QCoro::Task<> publish(QString examId);
    QCoro::Task<> unpublish(QString examId);
    // The teacher's exams; elements that are not objects are skipped.
    QCoro::Task<QList<MyExam>> mine();

    // "/exam-engine/{kind}/{id}{tail}" for a plain id; throws an ApiException for any other.
    static QString path(const char* kind, const QString& id, const char* tail);

private:
    ApiClient& _api;
};
