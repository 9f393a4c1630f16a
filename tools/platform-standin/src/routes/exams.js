'use strict';
// The weekly exam engine: the exams open to a student, attempts that hand out one question at a time with the
// seconds left for it, answers, scoring, termination, and the teachers' authoring (create, publish, unpublish,
// list). Everything lives in store.data.weeklyExams and store.data.examAttempts.
const express = require('express');
const { sendData, badRequest, notFound, conflict } = require('../http');
const { requireRole } = require('../auth');
const { extensions } = require('../control');

const MAX_QUESTIONS = 60;
const SECONDS = [15, 30, 45, 60, 90, 120];

const questionId = (exam, index) => `${exam.examId}-q${index + 1}`;

function examOf(store, examId) {
    return store.data.weeklyExams.find((e) => e.examId === examId) ?? null;
}

// The attempt of the signed-in student; 404 for anybody else's.
function ownAttempt(store, req) {
    const attempt = store.data.examAttempts.find((a) => a.id === req.params.attemptId);
    if (!attempt || attempt.studentId !== req.user.id) throw notFound('لا توجد محاولة بهذا المعرّف.');
    return attempt;
}

function secondsLeft(store, attempt, question) {
    if (attempt.servedAt === null) return question.timeLimitSec;
    const elapsed = Math.floor((store.now() - attempt.servedAt) / 1000);
    return Math.max(0, question.timeLimitSec - elapsed);
}

function finish(attempt, exam, status) {
    attempt.finished = true;
    attempt.status = status;
    attempt.score = attempt.answers.filter((a) => a.correct).length;
    const percent = exam.questions.length === 0 ? 0 : Math.round((attempt.score / exam.questions.length) * 100);
    attempt.passed = status === 'COMPLETED' && percent >= exam.passPercent;
}

// The attempt record the client reads ("data" of every attempt call). Serving the current question starts its
// clock (once) and is logged, so tests can tell which questions a client was given.
function record(store, attempt) {
    const exam = examOf(store, attempt.examId);
    const total = exam.questions.length;
    if (attempt.finished) {
        return {
            finished: true, attemptId: attempt.id, total, score: attempt.score, passed: attempt.passed,
            status: attempt.status,
        };
    }
    const question = exam.questions[attempt.position];
    if (attempt.servedAt === null) attempt.servedAt = store.now();
    attempt.served.push({ position: attempt.position, at: store.now() });
    return {
        finished: false,
        attemptId: attempt.id,
        total,
        secondsLeft: secondsLeft(store, attempt, question),
        question: {
            id: questionId(exam, attempt.position), text: question.text, options: question.options,
            position: attempt.position,
        },
    };
}

function teacherSubjects(store, teacherId) {
    return new Set(store.data.teachingPrograms.filter((p) => p.teacherId === teacherId).flatMap((p) => p.subjects));
}

function ownExam(store, req) {
    const exam = examOf(store, req.params.examId);
    if (!exam || exam.teacherId !== req.user.id) throw notFound('لا يوجد اختبار بهذا المعرّف.');
    return exam;
}

// The exam sent by the builder; refuses with the list of what is wrong.
function readExam(store, req) {
    const body = req.body ?? {};
    const problems = [];
    const subject = typeof body.subject === 'string' ? body.subject : '';
    const title = typeof body.title === 'string' ? body.title.trim() : '';
    if (!teacherSubjects(store, req.user.id).has(subject)) problems.push('المادة ليست من مواد برامجك.');
    if (title.length < 2) problems.push('عنوان الاختبار قصير.');
    const passPercent = body.passPercent;
    if (!Number.isInteger(passPercent) || passPercent < 10 || passPercent > 100 || passPercent % 5 !== 0) {
        problems.push('درجة النجاح بين 10 و100 بخطوات من 5.');
    }
    const questions = Array.isArray(body.questions) ? body.questions : [];
    if (questions.length < 1 || questions.length > MAX_QUESTIONS) problems.push('عدد الأسئلة من 1 إلى 60.');
    questions.forEach((question, index) => {
        const options = Array.isArray(question?.options) ? question.options : [];
        const texts = options.map((o) => (typeof o === 'string' ? o.trim() : ''));
        if (typeof question?.text !== 'string' || question.text.trim().length < 2 || texts.length !== 4
            || texts.some((t) => t === '') || new Set(texts).size !== 4
            || !Number.isInteger(question.correctIndex) || question.correctIndex < 0 || question.correctIndex > 3
            || !SECONDS.includes(question.timeLimitSec)) {
            problems.push(`السؤال ${index + 1} غير مكتمل.`);
        }
    });
    if (problems.length > 0) throw badRequest(problems);
    // An exam belongs to the teacher's first program that teaches its subject: its students see it.
    const program = store.data.teachingPrograms.find((p) => p.teacherId === req.user.id && p.subjects.includes(subject));
    return {
        examId: `e-new-${store.nextNumber()}`, programId: program.id, teacherId: req.user.id, title, subject,
        passPercent, isPublished: false,
        questions: questions.map((q) => ({
            text: q.text.trim(), options: q.options.map((o) => o.trim()), correctIndex: q.correctIndex,
            timeLimitSec: q.timeLimitSec,
        })),
    };
}

function myExam(store, exam) {
    return {
        id: exam.examId, title: exam.title, subject: exam.subject, isPublished: exam.isPublished === true,
        questionCount: exam.questions.length,
        attemptCount: store.data.examAttempts.filter((a) => a.examId === exam.examId).length,
    };
}

module.exports = function examRoutes(store) {
    const router = express.Router();

    router.get('/exam-engine/available', requireRole('STUDENT'), (req, res) => {
        const enrolled = new Set(store.data.enrollments[req.user.id] ?? []);
        const exams = store.data.weeklyExams.filter((e) => e.isPublished && enrolled.has(e.programId)
            && !store.data.examAttempts.some((a) => a.examId === e.examId && a.studentId === req.user.id && a.finished));
        sendData(res, exams.map((exam) => {
            const attempt = store.data.examAttempts.find((a) => a.examId === exam.examId
                && a.studentId === req.user.id && !a.finished);
            const teacher = store.users.get(exam.teacherId);
            return {
                examId: exam.examId,
                title: exam.title,
                subject: exam.subject,
                teacherName: teacher?.displayName ?? '',
                questionCount: exam.questions.length,
                ...(attempt ? { attemptId: attempt.id } : {}),
            };
        }));
    });

    // Starts an attempt, or hands back the one under way.
    router.post('/exam-engine/exams/:examId/start', requireRole('STUDENT'), (req, res) => {
        const exam = examOf(store, req.params.examId);
        const enrolled = new Set(store.data.enrollments[req.user.id] ?? []);
        if (!exam || !exam.isPublished || !enrolled.has(exam.programId)) throw notFound('هذا الاختبار غير متاح لك.');
        const mine = store.data.examAttempts.filter((a) => a.examId === exam.examId && a.studentId === req.user.id);
        if (mine.some((a) => a.finished)) throw conflict('أنهيت هذا الاختبار من قبل.');
        let attempt = mine.find((a) => !a.finished);
        if (!attempt) {
            attempt = {
                id: `att-${store.nextNumber()}`, examId: exam.examId, studentId: req.user.id, finished: false,
                status: 'IN_PROGRESS', position: 0, servedAt: null, score: 0, passed: false, answers: [], served: [],
                terminations: [],
            };
            store.data.examAttempts.push(attempt);
        }
        sendData(res, record(store, attempt));
    });

    router.get('/exam-engine/attempts/:attemptId/current', requireRole('STUDENT'), (req, res) => {
        sendData(res, record(store, ownAttempt(store, req)));
    });

    // {"questionId", "selectedIndex"?}: the answer to the current question; without a selected index the
    // question counts as unanswered (its time ran out).
    router.post('/exam-engine/attempts/:attemptId/answer', requireRole('STUDENT'), (req, res) => {
        const attempt = ownAttempt(store, req);
        if (attempt.finished) throw conflict('انتهت هذه المحاولة.');
        const exam = examOf(store, attempt.examId);
        const { questionId: answered, selectedIndex } = req.body ?? {};
        if (answered !== questionId(exam, attempt.position)) throw conflict('هذا ليس السؤال الحالي.');
        const question = exam.questions[attempt.position];
        if (selectedIndex !== undefined && !(Number.isInteger(selectedIndex) && selectedIndex >= 0
            && selectedIndex < question.options.length)) {
            throw badRequest('الخيار المختار غير صالح.');
        }
        attempt.answers.push({
            questionId: answered, selectedIndex: selectedIndex ?? null, correct: selectedIndex === question.correctIndex,
        });
        attempt.position += 1;
        attempt.servedAt = null;
        if (attempt.position >= exam.questions.length) finish(attempt, exam, 'COMPLETED');
        sendData(res, record(store, attempt));
    });

    // {"reason"}: closes the attempt; an attempt already closed stays as it was (the answer is the same).
    router.post('/exam-engine/attempts/:attemptId/terminate', requireRole('STUDENT'), (req, res) => {
        const attempt = ownAttempt(store, req);
        attempt.terminations.push({ reason: req.body?.reason ?? null, at: store.now(), wasFinished: attempt.finished });
        if (!attempt.finished) finish(attempt, examOf(store, attempt.examId), 'TERMINATED');
        sendData(res, { attemptId: attempt.id, status: attempt.status });
    });

    router.get('/exam-engine/exams/mine', requireRole('TEACHER'), (req, res) => {
        sendData(res, store.data.weeklyExams.filter((e) => e.teacherId === req.user.id).map((e) => myExam(store, e)));
    });

    router.post('/exam-engine/exams', requireRole('TEACHER'), (req, res) => {
        const exam = readExam(store, req);
        store.data.weeklyExams.push(exam);
        sendData(res, myExam(store, exam), 201);
    });

    for (const [action, published] of [['publish', true], ['unpublish', false]]) {
        router.patch(`/exam-engine/exams/:examId/${action}`, requireRole('TEACHER'), (req, res) => {
            const exam = ownExam(store, req);
            // Withdrawing an exam leaves the attempts under way to finish.
            exam.isPublished = published;
            sendData(res, myExam(store, exam));
        });
    }

    return router;
};

// GET /_control/exams/attempts/:attemptId: the attempt as held (status, position, answers, terminations) and
// every question record served for it, in order.
extensions.push((router, control) => {
    router.get('/exams/attempts/:attemptId', (req, res) => {
        const attempt = control.store.data.examAttempts.find((a) => a.id === req.params.attemptId);
        if (!attempt) throw notFound('no such attempt');
        res.json({
            id: attempt.id, examId: attempt.examId, finished: attempt.finished, status: attempt.status,
            position: attempt.position, score: attempt.score, answers: attempt.answers, served: attempt.served,
            terminations: attempt.terminations,
        });
    });
});
