/*
 * Turns the students calls into ApiClient requests and the answers into typed records. Each method
 * is a coroutine: it prepares a path, a body or parameters, suspends on the client, then parses
 * what came back with the model's fromJson. A missing answer is handled in two ways: the list
 * calls return an empty list, while the single-record calls go through childFrom and fail. The
 * calls share no state but the client.
 */
#include "features/students/services/http_students_service_impl.h"

#include "core/network/api_client.h"

#include <QJsonArray>

namespace {

const QString kMyChildrenPath = QStringLiteral("/students/me");
const QString kStudentsPath = QStringLiteral("/students");
const QString kStudentsSegment = QStringLiteral("students");
const QString kRegenerateSegment = QStringLiteral("regenerate-code");
const QString kEligibleProgramsPath = QStringLiteral("/programs/eligible");
const QString kPage = QStringLiteral("page");
const QString kPageSize = QStringLiteral("pageSize");

const QString kName = QStringLiteral("name");
const QString kGradeLevel = QStringLiteral("gradeLevel");
const QString kGender = QStringLiteral("gender");
const QString kCurriculum = QStringLiteral("curriculum");
const QString kEnrolledSubjects = QStringLiteral("enrolledSubjects");
const QString kGuardianRelation = QStringLiteral("guardianRelation");
const QString kGuardianFullName = QStringLiteral("guardianFullName");
const QString kScholarshipCode = QStringLiteral("scholarshipCode");

// An absent answer becomes an empty object, so fromJson throws ApiFormatError for the missing
// members and the caller does not receive a blank child.
StudentChildModel childFrom(const std::optional<QJsonObject>& data) {
    return StudentChildModel::fromJson(data.value_or(QJsonObject{}));
}

} // namespace

HttpStudentsServiceImpl::HttpStudentsServiceImpl(ApiClient& api)
    : _api(api) {}

QCoro::Task<QList<StudentChildModel>> HttpStudentsServiceImpl::listMyChildren() {
    const std::optional<QJsonArray> items = co_await _api.getList(kMyChildrenPath);
    QList<StudentChildModel> children;
    // No list in the answer counts as no children, not as an error.
    if (!items)
        co_return children;
    children.reserve(items->size());
    for (const QJsonValue& item : *items) {
        // toObject() turns a number, a text or null into an empty object, which would be reported
        // as a missing member. Checking first names the real trouble. One bad entry fails the
        // whole list.
        if (!item.isObject())
            throw ApiFormatError("A child record is not an object");
        children.append(StudentChildModel::fromJson(item.toObject()));
    }
    co_return children;
}

// All seven parameters are QString, so a swapped pair still compiles: keep the order in step with
// the interface. They are taken by value so that the coroutine owns them across its suspension.
QCoro::Task<StudentChildModel> HttpStudentsServiceImpl::createChild(QString curriculum, QString gender,
                                                                    QString gradeLevel, QString guardianFullName,
                                                                    QString guardianRelation, QString name,
                                                                    QString scholarshipCode) {
    QJsonObject body;
    body.insert(kName, name);
    body.insert(kGradeLevel, gradeLevel);
    body.insert(kGender, gender);
    body.insert(kCurriculum, curriculum);
    // The member is sent even though a new child has no subjects yet.
    body.insert(kEnrolledSubjects, QJsonArray());
    body.insert(kGuardianRelation, guardianRelation);
    body.insert(kGuardianFullName, guardianFullName);
    // " AB12 " is sent as "AB12", while a code of blanks only trims to nothing and the member is
    // left out of the body.
    const QString scholarship = scholarshipCode.trimmed();
    if (!scholarship.isEmpty())
        body.insert(kScholarshipCode, scholarship);
    const std::optional<QJsonObject> data = co_await _api.post(kStudentsPath, body);
    co_return childFrom(data);
}

QCoro::Task<StudentChildModel> HttpStudentsServiceImpl::regenerateAccessCode(QString childId) {
    // The id is a path segment of its own: for the id 42 the segments are students, 42 and
    // regenerate-code.
    const QString path = apiPath({kStudentsSegment, childId, kRegenerateSegment});
    const std::optional<QJsonObject> data = co_await _api.post(path);
    co_return childFrom(data);
}

QCoro::Task<QList<EligibleProgramModel>> HttpStudentsServiceImpl::eligiblePrograms(EligibleProgramsQuery query,
                                                                                   int page, int pageSize) {
    QVariantMap parameters;
    parameters.insert(kGradeLevel, query.gradeLevel);
    parameters.insert(kGender, query.gender);
    parameters.insert(kCurriculum, query.curriculum);
    // Paging is passed on without a range check here: page 2 of 20 entries goes out as page=2 and
    // pageSize=20.
    parameters.insert(kPage, page);
    parameters.insert(kPageSize, pageSize);
    const std::optional<QJsonArray> items = co_await _api.getList(kEligibleProgramsPath, parameters);
    QList<EligibleProgramModel> programs;
    if (!items)
        co_return programs;
    programs.reserve(items->size());
    for (const QJsonValue& item : *items) {
        // A list with something other than programs in it is a broken answer, not a page of blank cards.
        if (!item.isObject())
            throw ApiFormatError("An entry of the programs on offer is not an object");
        programs.append(EligibleProgramModel::fromJson(item.toObject()));
    }
    co_return programs;
}
