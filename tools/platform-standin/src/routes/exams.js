'use strict';
// The weekly exams open to a student, with the id of an unfinished attempt where there is one.
const express = require('express');
const { sendData } = require('../http');
const { requireRole } = require('../auth');

module.exports = function examRoutes(store) {
    const router = express.Router();

    router.get('/exam-engine/available', requireRole('STUDENT'), (req, res) => {
        const enrolled = new Set(store.data.enrollments[req.user.id] ?? []);
        const exams = store.data.weeklyExams.filter((e) => enrolled.has(e.programId));
        sendData(res, exams.map((exam) => {
            const attempt = store.data.examAttempts.find((a) => a.examId === exam.examId
                && a.studentId === req.user.id && !a.finished);
            const teacher = store.users.get(exam.teacherId);
            return {
                examId: exam.examId,
                title: exam.title,
                subject: exam.subject,
                teacherName: teacher?.displayName ?? '',
                questionCount: exam.questionCount,
                ...(attempt ? { attemptId: attempt.id } : {}),
            };
        }));
    });

    return router;
};
