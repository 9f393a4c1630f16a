/*
 * Wraps the exam engine's HTTP calls as coroutines. Calls that name an exam or attempt build their
 * path with path(), which refuses a bad id, then wait for the ApiClient and turn its answer into a
 * typed result. Start, current and answer share readRecord(), so they treat a missing or malformed
 * record alike. The service keeps no state of its own besides the reference to the client, which
 * must outlive it.
 */
#include "features/exams/services/exam_engine_service.h"

#include "core/network/api_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_numbers.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// Built outside the coroutines: g++ 12 miscompiles string literals and braced JSON inside them.
const QString kMinePath = QStringLiteral("/exam-engine/exams/mine");
const QString kCreatePath = QStringLiteral("/exam-engine/exams");

// An answer without data is a format error here, because callers need either a question or a
// finished record.
AttemptRecord readRecord(const std::optional<QJsonObject>& data) {
    if (!data)
        throw ApiFormatError("The attempt call answered no record");
    return AttemptRecord::read(*data);
}

// Without a choice the key "selectedIndex" is left out altogether; it is not sent as null or -1. A
// choice of 0 is sent, since the test is on the optional and not on the number.
QJsonObject answerBody(const QJsonValue& questionId, std::optional<int> selectedIndex) {
    QJsonObject body{{QStringLiteral("questionId"), questionId}};
    if (selectedIndex)
        body.insert(QStringLiteral("selectedIndex"), *selectedIndex);
    return body;
}

QJsonObject terminateBody() {
    return QJsonObject{{QStringLiteral("reason"), QStringLiteral("focus_lost")}};
}

// Cuts fractions, so 12.7 counts as 12; an absent number, or one that does not convert to int,
// counts as 0.
int countOf(const QJsonObject& object, const char* key) {
    const std::optional<double> number = jsonfield::optionalNumber(object, key);
    return number ? jsonnumber::truncatedInt(*number).value_or(0) : 0;
}

QString createdId(const std::optional<QJsonObject>& data) {
    if (!data)
        throw ApiFormatError("The created exam has no record");
    return jsonfield::requireString(*data, "id");
}

} // namespace

// Only the id is required, since publishing needs it; a row without a title or subject gets empty
// texts.
MyExam MyExam::fromJson(const QJsonObject& object) {
    MyExam exam;
    exam.id = jsonfield::requireString(object, "id");
    exam.title = jsonfield::optionalString(object, "title").value_or(QString());
    exam.subject = jsonfield::optionalString(object, "subject").value_or(QString());
    exam.published = jsonfield::isTrue(object, "isPublished");
    exam.questionCount = countOf(object, "questionCount");
    exam.attemptCount = countOf(object, "attemptCount");
    return exam;
}

// For the kind "exams", the id "a1" and the tail "/start" this gives
// "/exam-engine/exams/a1/start". Percent-encoding leaves every id that passes the check unchanged.
QString ExamEngineService::path(const char* kind, const QString& id, const char* tail) {
    if (!AttemptRecord::isPlainId(id))
        throw ApiException(QCoreApplication::translate("ExamEngineService", "معرّف الاختبار غير صالح."));
    return QStringLiteral("/exam-engine/") + QLatin1String(kind) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(id)) + QLatin1String(tail);
}

QCoro::Task<AttemptRecord> ExamEngineService::start(QString examId) {
    // path() throws inside the coroutine, so a refused id reaches the caller when the task is
    // awaited, not at the call itself.
    const QString at = path("exams", examId, "/start");
    co_return readRecord(co_await _api.post(at));
}

QCoro::Task<AttemptRecord> ExamEngineService::current(QString attemptId) {
    const QString at = path("attempts", attemptId, "/current");
    co_return readRecord(co_await _api.get(at));
}

// The arguments are taken by value because the coroutine may still be suspended after the caller's
// own variables are gone.
QCoro::Task<AttemptRecord> ExamEngineService::answer(QString attemptId, QJsonValue questionId,
                                                     std::optional<int> selectedIndex) {
    const QString at = path("attempts", attemptId, "/answer");
    co_return readRecord(co_await _api.post(at, answerBody(questionId, selectedIndex)));
}

QCoro::Task<> ExamEngineService::terminate(QString attemptId) {
    const QString at = path("attempts", attemptId, "/terminate");
    // The answer is not read, so returning normally does not tell whether the attempt is closed;
    // ask current() for that.
    co_await _api.post(at, terminateBody());
}

QCoro::Task<QString> ExamEngineService::create(QJsonObject exam) {
    co_return createdId(co_await _api.post(kCreatePath, std::move(exam)));
}

QCoro::Task<> ExamEngineService::publish(QString examId) {
    const QString at = path("exams", examId, "/publish");
    co_await _api.patch(at);
}

QCoro::Task<> ExamEngineService::unpublish(QString examId) {
    const QString at = path("exams", examId, "/unpublish");
    co_await _api.patch(at);
}

QCoro::Task<QList<MyExam>> ExamEngineService::mine() {
    const std::optional<QJsonArray> list = co_await _api.getList(kMinePath);
    QList<MyExam> exams;
    // An answer without a list gives an empty result, not an error.
    for (const QJsonValue& value : list.value_or(QJsonArray())) {
        if (value.isObject())
            exams << MyExam::fromJson(value.toObject());
    }
    co_return exams;
}
