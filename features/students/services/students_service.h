#pragma once

#include "features/students/models/eligible_program_model.h"
#include "features/students/models/student_child_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// A parent's children on the platform.
class StudentsService {
public:
    virtual ~StudentsService() = default;

    // All pages of the signed-in parent's children; empty when there are none.
    virtual QCoro::Task<QList<StudentChildModel>> listMyChildren() = 0;
    // `scholarshipCode` is trimmed and sent only when something is left.
    virtual QCoro::Task<StudentChildModel> createChild(QString curriculum, QString gender, QString gradeLevel,
                                                       QString guardianFullName, QString guardianRelation, QString name,
                                                       QString scholarshipCode) = 0;
    // The child's record with its new access code.
    virtual QCoro::Task<StudentChildModel> regenerateAccessCode(QString childId) = 0;
    // One page (from 1) of the programs on offer for these choices; an entry that is not an object fails the
    // whole page.
    virtual QCoro::Task<QList<EligibleProgramModel>> eligiblePrograms(EligibleProgramsQuery query, int page,
                                                                      int pageSize) = 0;
};
