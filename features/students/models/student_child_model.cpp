#include "features/students/models/student_child_model.h"

#include "core/utils/json_fields.h"

namespace {

// The text form of any JSON value, parsed leniently as a decimal number; 0 when it does not parse.
double scoreOf(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0; // null, true, false, lists and objects have no number as their text form
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

} // namespace

StudentChildModel StudentChildModel::fromJson(const QJsonObject& json) {
    StudentChildModel child;
    child.id = jsonfield::requireString(json, "id");
    child.name = jsonfield::requireString(json, "name");
    child.gradeLevel = jsonfield::requireString(json, "gradeLevel");
    child.dynamicAccessCode = jsonfield::optionalString(json, "dynamicAccessCode").value_or(QString());
    child.academicId = jsonfield::optionalString(json, "academicId");

    jsonfield::requireString(json, "gender");
    jsonfield::requireString(json, "curriculum");
    jsonfield::optionalString(json, "guardianRelation");
    jsonfield::optionalString(json, "guardianFullName");
    if (const auto subjects = jsonfield::optionalArray(json, "enrolledSubjects")) {
        for (const QJsonValue& subject : *subjects) {
            if (!subject.isString())
                jsonfield::fail("enrolledSubjects", "a list of texts");
        }
    }

    if (const auto scores = jsonfield::optionalArray(json, "subjectScores")) {
        for (const QJsonValue& entry : *scores) {
            if (!entry.isObject())
                jsonfield::fail("subjectScores", "a list of objects");
            const QJsonObject score = entry.toObject();
            // A later entry for the same subject replaces an earlier one.
            child.subjectScores.insert(jsonfield::requireString(score, "subject"),
                                       scoreOf(score.value(QLatin1String("score"))));
        }
    }
    return child;
}
