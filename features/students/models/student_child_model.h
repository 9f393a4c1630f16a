#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <optional>

// A child of the signed-in parent.
struct StudentChildModel {
    QString id;
    QString name;
    QString gradeLevel;
    QString dynamicAccessCode; // "" when the server sends none
    std::optional<QString> academicId;
    QMap<QString, double> subjectScores; // subject → score

    // Reads a server record; throws ApiFormatError when a required member is missing or any present member
    // has the wrong type. "gender" and "curriculum" (texts), "guardianRelation" and "guardianFullName" (text
    // or null) and "enrolledSubjects" (list of texts or null) are checked but not kept.
    static StudentChildModel fromJson(const QJsonObject& json);

    bool operator==(const StudentChildModel&) const = default;
};
Q_DECLARE_METATYPE(StudentChildModel)
