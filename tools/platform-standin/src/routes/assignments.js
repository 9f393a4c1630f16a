'use strict';
// Homework and grades: teachers set assignments for a class session of their programs (the sessions to choose
// from are listed by GET /assessments/sessions, src/routes/enterprise.js), read the submissions,
// open the handed-in files and grade them (the parent is told); students list their assignments and hand in up
// to five files; teachers record subject scores and per-student notes on their programs' rosters.
//
//   GET   /assignments/mine                              teacher (paged): {id, title, programTitle, maxScore,
//                                                        submissionsCount, dueAt}
//   POST  /assignments                                   teacher: {programId, sessionId, title, description?,
//                                                        maxScore, dueAt?} -> the assignment
//   GET   /assignments/{id}/submissions                  teacher: [{id, studentName, academicId, fileCount, note,
//                                                        score, feedback}]
//   PATCH /assignments/submissions/{id}/grade            teacher: {score, feedback?}
//   GET   /assignments/submissions/{id}/files/{index}    teacher: the file's bytes (no envelope)
//   GET   /assignments/available                         student (paged): {id, title, programTitle, description,
//                                                        maxScore, dueAt, submitted, graded, score, feedback}
//   POST  /assignments/{id}/submit                       student: multipart "note"?, 1 to 5 parts "files"
//                                                        (jpg, jpeg, png, pdf; at most 10 MB each)
//   GET   /programs/{id}/students                        teacher of the program: [{studentChildId, name,
//                                                        academicId, status, resultSent, teacherNote}]
//   PATCH /students/{studentChildId}/scores              teacher: {subject, score 0..100}
//   PUT   /programs/{id}/notes/{studentChildId}          teacher: {teacherNote}; 409 once the result was sent
//
// Control routes (with --control): GET /_control/assignments/submissions?assignmentId= lists the stored
// submissions without their bytes ({id, studentId, note, score, feedback, files: [{name, mime, size}]}), so a
// test can see what a hand-in left behind.
const path = require('node:path');
const express = require('express');
const multer = require('multer');
const { extensions } = require('../control');
const { requireRole } = require('../auth');
const { ApiError, badRequest, conflict, forbidden, notFound, sendData, sendPage } = require('../http');
const { emitEnterprise } = require('../sockets/enterprise');

const MAX_FILES = 5;
const MAX_FILE_BYTES = 10 * 1024 * 1024;
const MAX_NOTE = 1000;
const HAND_IN_TYPES = new Map([['.pdf', 'application/pdf'], ['.png', 'image/png'], ['.jpg', 'image/jpeg'],
    ['.jpeg', 'image/jpeg']]);

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value.trim() : '');

function programOf(store, programId) {
    return store.data.teachingPrograms.find((p) => p.id === programId) ?? null;
}

function ownProgram(store, req, programId) {
    const program = programOf(store, programId);
    if (!program) throw notFound('البرنامج غير موجود.');
    if (program.teacherId !== req.user.id) throw forbidden('هذا البرنامج ليس من برامجك.');
    return program;
}

function ownAssignment(store, req) {
    const assignment = store.data.assignments.find((a) => a.id === req.params.id);
    if (!assignment) throw notFound('الواجب غير موجود.');
    if (assignment.teacherId !== req.user.id) throw forbidden('هذا الواجب ليس من واجباتك.');
    return assignment;
}

function ownSubmission(store, req) {
    const submission = store.data.submissions.find((s) => s.id === req.params.id);
    const assignment = submission && store.data.assignments.find((a) => a.id === submission.assignmentId);
    if (!submission || !assignment) throw notFound('التسليم غير موجود.');
    if (assignment.teacherId !== req.user.id) throw forbidden('هذا التسليم ليس من واجباتك.');
    return { submission, assignment };
}

// A student of the demo: a user with an account, or a classmate who only appears in lists.
function studentOf(store, studentId) {
    const user = store.users.get(studentId);
    if (user) return { name: user.displayName, academicId: user.academicId ?? '', parentId: user.parentId ?? null };
    const classmate = store.data.classmates.find((c) => c.id === studentId);
    return classmate ? { name: classmate.name, academicId: classmate.academicId, parentId: null } : null;
}

function submissionRecord(store, submission) {
    const student = studentOf(store, submission.studentId) ?? { name: '', academicId: '' };
    return {
        id: submission.id, studentName: student.name, academicId: student.academicId,
        fileCount: submission.files.length, note: submission.note, score: submission.score,
        feedback: submission.feedback,
    };
}

function notify(store, userId, title, body) {
    if (!userId) return;
    store.data.notifications.push({
        id: `n-${store.nextNumber()}`, userId, title, body, createdAt: new Date().toISOString(), isAlert: false,
        isRead: false,
    });
}

// Multipart hand-ins: up to five files, each checked for its type by name and size, the note as a text field.
function receiveHandIn(req, res, next) {
    const parse = multer({
        storage: multer.memoryStorage(), defParamCharset: 'utf8',
        limits: { fileSize: MAX_FILE_BYTES, files: MAX_FILES, fields: 4, fieldSize: 16 * 1024 },
    }).array('files', MAX_FILES);
    parse(req, res, (error) => {
        if (error instanceof multer.MulterError && error.code === 'LIMIT_FILE_SIZE') {
            return next(new ApiError(413, 'حجم أحد الملفات أكبر من 10 ميجابايت.'));
        }
        if (error instanceof multer.MulterError && (error.code === 'LIMIT_FILE_COUNT'
            || error.code === 'LIMIT_UNEXPECTED_FILE')) {
            return next(badRequest('يمكن إرفاق 5 ملفات على الأكثر في الحقل files.'));
        }
        if (error instanceof multer.MulterError) return next(badRequest('طلب التسليم غير صالح.'));
        next(error);
    });
}

module.exports = function assignmentRoutes(store) {
    const router = express.Router();
    const teachers = requireRole('TEACHER');
    const students = requireRole('STUDENT');

    router.get('/assignments/mine', teachers, (req, res) => {
        const mine = store.data.assignments.filter((a) => a.teacherId === req.user.id)
            .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
        sendPage(req, res, mine.map((a) => ({
            id: a.id, title: a.title, programTitle: programOf(store, a.programId)?.title ?? '', maxScore: a.maxScore,
            submissionsCount: store.data.submissions.filter((s) => s.assignmentId === a.id && s.files.length > 0)
                .length,
            dueAt: a.dueAt,
        })));
    });

    router.post('/assignments', teachers, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const program = ownProgram(store, req, body.programId);
        const session = store.data.classSessions.find((s) => s.id === body.sessionId);
        if (!session || session.programId !== program.id) throw badRequest('الحصة ليست من حصص هذا البرنامج.');
        if (session.status === 'CANCELLED') throw badRequest('لا يمكن ربط واجب بحصة ملغاة.');
        const title = text(body.title);
        if (title.length < 2 || title.length > 200) throw badRequest('عنوان الواجب مطلوب (200 حرف على الأكثر).');
        if (!Number.isInteger(body.maxScore) || body.maxScore < 1 || body.maxScore > 1000) {
            throw badRequest('الدرجة العظمى بين 1 و1000.');
        }
        let dueAt = null;
        if (body.dueAt !== undefined && body.dueAt !== null) {
            const due = typeof body.dueAt === 'string' ? new Date(body.dueAt) : null;
            if (!due || Number.isNaN(due.getTime())) throw badRequest('موعد التسليم غير صالح.');
            dueAt = due.toISOString();
        }
        const description = text(body.description);
        const assignment = {
            id: `a-${store.nextNumber()}`, programId: program.id, sessionId: session.id, teacherId: req.user.id,
            title, description: description || null, maxScore: body.maxScore, dueAt,
            createdAt: new Date().toISOString(),
        };
        store.data.assignments.push(assignment);
        sendData(res, assignment, 201);
    });

    router.get('/assignments/:id/submissions', teachers, (req, res) => {
        const assignment = ownAssignment(store, req);
        sendData(res, store.data.submissions.filter((s) => s.assignmentId === assignment.id)
            .map((s) => submissionRecord(store, s)));
    });

    router.patch('/assignments/submissions/:id/grade', teachers, (req, res) => {
        const { submission, assignment } = ownSubmission(store, req);
        const body = isObject(req.body) ? req.body : {};
        if (typeof body.score !== 'number' || !Number.isFinite(body.score) || body.score < 0
            || body.score > assignment.maxScore) {
            throw badRequest(`الدرجة بين 0 و${assignment.maxScore}.`);
        }
        if (submission.files.length === 0) throw conflict('لم يسلّم الطالب هذا الواجب بعد.');
        submission.score = body.score;
        submission.feedback = text(body.feedback) || null;
        const student = studentOf(store, submission.studentId);
        if (student?.parentId) emitEnterprise(store, student.parentId, 'homework:graded', { submissionId: submission.id });
        notify(store, student?.parentId, 'تقييم واجب',
            `حصل ${student?.name ?? 'ابنك'} على ${body.score} من ${assignment.maxScore} في «${assignment.title}».`);
        sendData(res, submissionRecord(store, submission));
    });

    router.get('/assignments/submissions/:id/files/:index', teachers, (req, res) => {
        const { submission } = ownSubmission(store, req);
        const index = Number.parseInt(req.params.index, 10);
        const file = String(index) === req.params.index ? submission.files[index] : undefined;
        if (!file) throw notFound('الملف غير موجود.');
        res.status(200).type(file.mime).send(file.bytes);
    });

    router.get('/assignments/available', students, (req, res) => {
        const enrolled = new Set(store.data.enrollments[req.user.id] ?? []);
        const open = store.data.assignments.filter((a) => enrolled.has(a.programId))
            .sort((a, b) => (a.dueAt ?? '').localeCompare(b.dueAt ?? ''));
        sendPage(req, res, open.map((a) => {
            const mine = store.data.submissions.find((s) => s.assignmentId === a.id && s.studentId === req.user.id);
            const submitted = Boolean(mine && mine.files.length > 0);
            const graded = submitted && typeof mine.score === 'number';
            return {
                id: a.id, title: a.title, programTitle: programOf(store, a.programId)?.title ?? '',
                description: a.description, maxScore: a.maxScore, dueAt: a.dueAt, submitted, graded,
                score: graded ? mine.score : null, feedback: graded ? mine.feedback : null,
            };
        }));
    });

    router.post('/assignments/:id/submit', students, receiveHandIn, (req, res) => {
        const assignment = store.data.assignments.find((a) => a.id === req.params.id);
        const enrolled = new Set(store.data.enrollments[req.user.id] ?? []);
        if (!assignment || !enrolled.has(assignment.programId)) throw notFound('الواجب غير موجود.');
        const files = req.files ?? [];
        if (files.length === 0) throw badRequest('أرفق ملفاً واحداً على الأقل.');
        for (const file of files) {
            const type = HAND_IN_TYPES.get(path.extname(file.originalname ?? '').toLowerCase());
            if (!type) throw new ApiError(415, `نوع الملف ${file.originalname} غير مقبول (jpg أو png أو pdf).`);
            file.type = type;
        }
        const note = text(req.body?.note);
        if (note.length > MAX_NOTE) throw badRequest(`الملاحظة أطول من ${MAX_NOTE} حرف.`);
        let submission = store.data.submissions.find((s) => s.assignmentId === assignment.id
            && s.studentId === req.user.id);
        if (submission && typeof submission.score === 'number') throw conflict('تم تقييم هذا الواجب، لا يمكن تعديل التسليم.');
        if (!submission) {
            submission = { id: `sub-${store.nextNumber()}`, assignmentId: assignment.id, studentId: req.user.id };
            store.data.submissions.push(submission);
        }
        Object.assign(submission, {
            note: note || null, score: null, feedback: null, submittedAt: new Date().toISOString(),
            files: files.map((f) => ({ name: f.originalname, mime: f.type, bytes: f.buffer })),
        });
        sendData(res, { id: submission.id }, 201);
    });

    router.get('/programs/:id/students', teachers, (req, res) => {
        const program = ownProgram(store, req, req.params.id);
        sendData(res, (store.data.programStudents[program.id] ?? []).map((s) => ({ ...s })));
    });

    router.patch('/students/:studentChildId/scores', teachers, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const programs = store.data.teachingPrograms.filter((p) => p.teacherId === req.user.id
            && (store.data.programStudents[p.id] ?? []).some((s) => s.studentChildId === req.params.studentChildId));
        if (programs.length === 0) throw notFound('الطالب ليس في أحد برامجك.');
        if (typeof body.subject !== 'string' || !programs.some((p) => p.subjects.includes(body.subject))) {
            throw badRequest('المادة ليست من مواد برامجك لهذا الطالب.');
        }
        if (typeof body.score !== 'number' || !Number.isFinite(body.score) || body.score < 0 || body.score > 100) {
            throw badRequest('الدرجة يجب أن تكون بين 0 و100.');
        }
        const user = store.users.get(req.params.studentChildId);
        if (user?.child) {
            const scores = user.child.subjectScores;
            const existing = scores.find((s) => s.subject === body.subject);
            if (existing) existing.score = body.score;
            else scores.push({ subject: body.subject, score: body.score });
        }
        store.data.subjectScoreLog.push({
            studentChildId: req.params.studentChildId, subject: body.subject, score: body.score,
            teacherId: req.user.id, at: new Date().toISOString(),
        });
        sendData(res, { studentChildId: req.params.studentChildId, subject: body.subject, score: body.score });
    });

    router.put('/programs/:id/notes/:studentChildId', teachers, (req, res) => {
        const program = ownProgram(store, req, req.params.id);
        const student = (store.data.programStudents[program.id] ?? [])
            .find((s) => s.studentChildId === req.params.studentChildId);
        if (!student) throw notFound('الطالب ليس في هذا البرنامج.');
        if (student.resultSent) throw conflict('تم إرسال النتيجة، لا يمكن تعديل الملاحظة.');
        const note = text(req.body?.teacherNote);
        if (note === '') throw badRequest('اكتب الملاحظة أولاً.');
        if (note.length > MAX_NOTE) throw badRequest(`الملاحظة أطول من ${MAX_NOTE} حرف.`);
        student.teacherNote = note;
        sendData(res, { ...student });
    });

    return router;
};

extensions.push((router, control) => {
    router.get('/assignments/submissions', (req, res) => {
        const { assignmentId } = req.query;
        res.json(control.store.data.submissions.filter((s) => !assignmentId || s.assignmentId === assignmentId)
            .map((s) => ({
                id: s.id, assignmentId: s.assignmentId, studentId: s.studentId, note: s.note, score: s.score,
                feedback: s.feedback, files: s.files.map((f) => ({ name: f.name, mime: f.mime, size: f.bytes.length })),
            })));
    });
    router.get('/assignments/scores', (req, res) => res.json(control.store.data.subjectScoreLog));
});
