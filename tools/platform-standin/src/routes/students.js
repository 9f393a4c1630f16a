'use strict';
// A parent's children: the list, adding a child, and new access codes.
const express = require('express');
const { badRequest, notFound, sendData, sendPage, requireTexts } = require('../http');
const { requireRole } = require('../auth');

const GUARDIAN_RELATIONS = new Set(['FATHER', 'MOTHER', 'BROTHER', 'SISTER', 'UNCLE', 'AUNT', 'GRANDFATHER',
    'GRANDMOTHER', 'OTHER']);

function childRecord(student) {
    return { id: student.id, academicId: student.academicId, ...student.child };
}

module.exports = function studentRoutes(store) {
    const router = express.Router();
    const parentsOnly = requireRole('PARENT');

    router.get('/students/me', parentsOnly, (req, res) => {
        sendPage(req, res, store.childrenOf(req.user.id).map(childRecord));
    });

    router.post('/students', parentsOnly, (req, res) => {
        const body = req.body ?? {};
        requireTexts(body, {
            name: 'اسم الطالب مطلوب',
            gradeLevel: 'المرحلة الدراسية مطلوبة',
            gender: 'الجنس مطلوب',
            curriculum: 'نوع المنهج مطلوب',
            guardianFullName: 'اسم ولي الأمر مطلوب',
        });
        if (body.guardianRelation != null && !GUARDIAN_RELATIONS.has(body.guardianRelation)) {
            throw badRequest('صلة ولي الأمر بالطالب غير معروفة.');
        }
        const scholarship = typeof body.scholarshipCode === 'string' ? body.scholarshipCode.trim().toUpperCase() : '';
        if (scholarship !== '' && !store.data.scholarshipCodes.includes(scholarship)) {
            throw badRequest('كود المنحة الدراسية غير صالح.');
        }
        const student = store.addUser({
            id: `u-${store.nextNumber()}`,
            role: 'STUDENT',
            displayName: body.name.trim(),
            academicId: store.newAcademicId(),
            password: null,
            parentId: req.user.id,
            consentVersion: null,
            scholarshipCode: scholarship || null,
            child: {
                name: body.name.trim(),
                gradeLevel: body.gradeLevel,
                gender: body.gender,
                curriculum: body.curriculum,
                guardianRelation: body.guardianRelation ?? 'OTHER',
                guardianFullName: body.guardianFullName,
                enrolledSubjects: Array.isArray(body.enrolledSubjects) ? body.enrolledSubjects : [],
                dynamicAccessCode: store.newAccessCode(),
                subjectScores: [],
            },
        });
        sendData(res, childRecord(student), 201);
    });

    router.post('/students/:id/regenerate-code', parentsOnly, (req, res) => {
        const student = store.users.get(req.params.id);
        if (!student || student.role !== 'STUDENT' || student.parentId !== req.user.id) {
            throw notFound('الطالب غير موجود.');
        }
        student.child.dynamicAccessCode = store.newAccessCode();
        sendData(res, childRecord(student));
    });

    return router;
};

module.exports.childRecord = childRecord;
