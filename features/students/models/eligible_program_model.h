#pragma once

#include <QJsonObject>
#include <QString>

// A program on offer for the grade, gender and curriculum of a child being set up, as child onboarding lists it
// (for information only). Each member is the text form of the server's value, "" when absent.
struct EligibleProgramModel {
    QString id;
    QString title;
    QString gradeLevel;
    QString price;

    static EligibleProgramModel fromJson(const QJsonObject& json);

    bool operator==(const EligibleProgramModel&) const = default;
};

// The choices the programs on offer depend on; they are sent as the Arabic texts the page offers.
struct EligibleProgramsQuery {
    QString gradeLevel;
    QString gender;
    QString curriculum;

    bool operator==(const EligibleProgramsQuery&) const = default;
};
