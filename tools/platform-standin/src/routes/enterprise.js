'use strict';
// The enterprise workspace: supervisors' audits, entry and exit assessments of class sessions, results for
// parents, operation schedules, cohorts and the messaging portal. Its real-time side is the /enterprise channel
// (src/sockets/enterprise.js): a graded hand-in, an assessment result and a message reach the users concerned.
//
//   POST /supervisor/reports                       supervisor: {sessionId, message} -> the parents of the class
//                                                  session's program are notified
//   POST /teachers/{id}/notes                      supervisor: {note}
//   GET  /assessments/sessions                     (paged) teacher: own sessions; student: the enrolled programs';
//                                                  supervisor: all — {id, programId, cohortId, status, subject,
//                                                  startTime}
//   PUT  /assessments/{sessionId}                  teacher of the session: {phase, durationSeconds 30..1800,
//                                                  questions: 1..30 of {text, options: 2..6, correctIndex}}
//   POST /assessments/{sessionId}/{phase}/start    student: the attempt {id, status, expiresAt, questions: [{text,
//                                                  options}]}, questions and options shuffled per student; the same
//                                                  attempt again while it lasts
//   POST /assessments/attempt/{id}/submit          student: {answers: [index or -1], violation} -> {score, status}
//                                                  (COMPLETED, or VIOLATION when left); the parent is told
//   GET  /assessments/results                      parent (paged): {id, studentChild: {name}, assessment: {phase,
//                                                  session: {subject}}, score, status}
//   GET  /assignments/parent-results               parent (paged): {id, studentChild: {name}, assignment: {title,
//                                                  maxScore}, score, feedback}
//   GET  /operations/schedules                     supervisors (and supervising teachers): the scheduled sessions
//   PUT  /operations/schedules                     {sessionId, startTime}: moves a scheduled session
//   GET  /academics/cohorts                        teacher (paged): own programs' cohorts {id, programId, number,
//                                                  program: {title, subjects}, _count: {enrollments}, gender, state}
//   GET  /portal/contacts                          [{id, displayName}]: whom the user may write to
//   GET  /portal/{peerId}?page=&pageSize=          the conversation with a contact, newest first, paged
//   POST /portal                                   {peerId, text} -> the message; `portal:message` to the peer
//
// Control routes (with --control):
//   POST /_control/enterprise/emit                 {"userId" | "phone" | "academicId", "event", "payload"?}: emits
//                                                  an event on the user's /enterprise sockets
//   GET  /_control/enterprise/audits               {reports, notes}: what supervisors filed
//   GET  /_control/assessments/attempts            ?sessionId=: the attempts, with answers and scores
const express = require('express');
const { extensions } = require('../control');
const { requireRole } = require('../auth');
const { badRequest, conflict, forbidden, notFound, sendData, sendPage } = require('../http');
const { emitEnterprise } = require('../sockets/enterprise');
const { recordViolation } = require('./family');

const PHASES = new Set(['ENTRY', 'EXIT']);
const MAX_MESSAGE = 2000;
const MAX_PORTAL_PAGE = 100;

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value.trim() : '');
const isSupervising = (user) => user.role === 'SUPERVISOR' || (user.role === 'TEACHER' && user.isSupervisor === true);

function supervisorsOnly(req, res, next) {
    if (!isSupervising(req.user)) return next(forbidden('لا تملك صلاحية الوصول إلى هذه الخدمة.'));
    next();
}

function sessionById(store, id) {
    const session = store.data.classSessions.find((s) => s.id === id);
    if (!session) throw notFound('الحصة غير موجودة.');
    return session;
}

const programOf = (store, id) => store.data.teachingPrograms.find((p) => p.id === id) ?? null;
const studentsOf = (store, programId) => [...store.users.values()]
    .filter((u) => u.role === 'STUDENT' && (store.data.enrollments[u.id] ?? []).includes(programId));

// A stable shuffle for one attempt, so a restart of the attempt shows the same order.
function shuffled(count, seed) {
    const order = Array.from({ length: count }, (_, i) => i);
    let state = seed;
    for (let i = count - 1; i > 0; i--) {
        state = (state * 1103515245 + 12345) % 2147483648;
        const j = state % (i + 1);
        [order[i], order[j]] = [order[j], order[i]];
    }
    return order;
}

function attemptRecord(store, attempt) {
    const assessment = store.data.assessments[attempt.sessionId]?.[attempt.phase];
    const questions = attempt.order.map((q, i) => {
        const source = assessment.questions[q];
        return { text: source.text, options: attempt.optionOrders[i].map((o) => source.options[o]) };
    });
    return { id: attempt.id, status: attempt.status, expiresAt: attempt.expiresAt, questions };
}

// Contacts a user may write to: parents and the teachers of their children; supervisors and everyone else.
function contactsOf(store, user) {
    const users = [...store.users.values()];
    if (user.role === 'PARENT') {
        const programs = new Set(store.childrenOf(user.id).flatMap((c) => store.data.enrollments[c.id] ?? []));
        const teachers = new Set([...programs].map((p) => programOf(store, p)?.teacherId));
        return users.filter((u) => teachers.has(u.id) || u.role === 'SUPERVISOR');
    }
    if (user.role === 'TEACHER') {
        const programs = store.data.teachingPrograms.filter((p) => p.teacherId === user.id).map((p) => p.id);
        const parents = new Set(programs.flatMap((p) => studentsOf(store, p)).map((s) => s.parentId));
        return users.filter((u) => (parents.has(u.id) || u.role === 'SUPERVISOR') && u.id !== user.id);
    }
    if (user.role === 'SUPERVISOR') return users.filter((u) => u.role === 'TEACHER' || u.role === 'PARENT');
    return [];
}

module.exports = function enterpriseRoutes(store) {
    const router = express.Router();
    const students = requireRole('STUDENT');
    const teachers = requireRole('TEACHER');
    const parents = requireRole('PARENT');

    router.post('/supervisor/reports', supervisorsOnly, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const session = sessionById(store, text(body.sessionId));
        const message = text(body.message);
        if (message.length < 3 || message.length > MAX_MESSAGE) throw badRequest('اكتب نصاً لا يقل عن 3 أحرف.');
        const report = { id: `rep-${store.nextNumber()}`, sessionId: session.id, authorId: req.user.id, message };
        store.data.supervisorReports.push(report);
        const parentIds = new Set(studentsOf(store, session.programId).map((s) => s.parentId).filter(Boolean));
        for (const parentId of parentIds) {
            store.data.notifications.push({
                id: `n-${store.nextNumber()}`, userId: parentId, title: `تقرير المشرف عن حصة ${session.subject}`,
                body: message, createdAt: new Date(store.now()).toISOString(), isAlert: false, isRead: false,
            });
        }
        sendData(res, { id: report.id }, 201);
    });

    router.post('/teachers/:id/notes', supervisorsOnly, (req, res) => {
        const teacher = store.users.get(req.params.id);
        if (!teacher || teacher.role !== 'TEACHER') throw notFound('المدرس غير موجود.');
        const note = text(req.body?.note);
        if (note.length < 3 || note.length > MAX_MESSAGE) throw badRequest('اكتب نصاً لا يقل عن 3 أحرف.');
        const record = { id: `tn-${store.nextNumber()}`, teacherId: teacher.id, authorId: req.user.id, note };
        store.data.teacherNotes.push(record);
        sendData(res, { id: record.id }, 201);
    });

    router.get('/assessments/sessions', (req, res) => {
        const user = req.user;
        let list = [];
        if (user.role === 'TEACHER') list = store.data.classSessions.filter((s) => s.teacherId === user.id);
        else if (user.role === 'STUDENT') {
            const enrolled = new Set(store.data.enrollments[user.id] ?? []);
            list = store.data.classSessions.filter((s) => enrolled.has(s.programId) && s.status !== 'CANCELLED');
        } else if (user.role === 'SUPERVISOR') list = store.data.classSessions;
        else throw forbidden('لا تملك صلاحية الوصول إلى هذه الخدمة.');
        const sorted = [...list].sort((a, b) => b.startTime.localeCompare(a.startTime));
        sendPage(req, res, sorted.map((s) => ({
            id: s.id, programId: s.programId, cohortId: s.cohortId ?? null, status: s.status, subject: s.subject,
            startTime: s.startTime,
        })));
    });

    router.put('/assessments/:sessionId', teachers, (req, res) => {
        const session = sessionById(store, req.params.sessionId);
        if (session.teacherId !== req.user.id) throw forbidden('هذه الحصة ليست من حصصك.');
        const body = isObject(req.body) ? req.body : {};
        const refuse = () => badRequest('أدخل سؤالاً وخيارين إلى ستة خيارات وإجابة صحيحة ومدة 30–1800 ثانية.');
        if (!PHASES.has(body.phase)) throw badRequest('المرحلة يجب أن تكون ENTRY أو EXIT.');
        if (!Number.isInteger(body.durationSeconds) || body.durationSeconds < 30 || body.durationSeconds > 1800) {
            throw refuse();
        }
        if (!Array.isArray(body.questions) || body.questions.length < 1 || body.questions.length > 30) throw refuse();
        const questions = body.questions.map((q) => {
            const options = Array.isArray(q?.options) ? q.options.map(text) : [];
            if (text(q?.text) === '' || options.length < 2 || options.length > 6 || options.some((o) => o === '')
                || !Number.isInteger(q.correctIndex) || q.correctIndex < 0 || q.correctIndex >= options.length) {
                throw refuse();
            }
            return { text: text(q.text), options, correctIndex: q.correctIndex };
        });
        store.data.assessments[session.id] ??= {};
        store.data.assessments[session.id][body.phase] = { durationSeconds: body.durationSeconds, questions };
        sendData(res, { sessionId: session.id, phase: body.phase, questionCount: questions.length });
    });

    router.post('/assessments/:sessionId/:phase/start', students, (req, res) => {
        const { phase } = req.params;
        if (!PHASES.has(phase)) throw notFound('المرحلة غير معروفة.');
        const session = sessionById(store, req.params.sessionId);
        if (!(store.data.enrollments[req.user.id] ?? []).includes(session.programId)) {
            throw forbidden('لست مسجلاً في هذه الحصة.');
        }
        const assessment = store.data.assessments[session.id]?.[phase];
        if (!assessment) throw notFound('لا يوجد تقييم لهذه الحصة بعد.');
        let attempt = store.data.assessmentAttempts.find((a) => a.sessionId === session.id && a.phase === phase
            && a.studentId === req.user.id);
        if (attempt && attempt.status === 'IN_PROGRESS' && Date.parse(attempt.expiresAt) < store.now()) {
            attempt.status = 'EXPIRED';
        }
        if (!attempt) {
            const number = store.nextNumber();
            const order = shuffled(assessment.questions.length, number);
            attempt = {
                id: `aat-${number}`, sessionId: session.id, phase, studentId: req.user.id, status: 'IN_PROGRESS',
                score: null, violation: false, order,
                optionOrders: order.map((q, i) => shuffled(assessment.questions[q].options.length, number * 31 + i)),
                startedAt: new Date(store.now()).toISOString(),
                expiresAt: new Date(store.now() + assessment.durationSeconds * 1000).toISOString(),
            };
            store.data.assessmentAttempts.push(attempt);
        }
        sendData(res, attemptRecord(store, attempt), 201);
    });

    router.post('/assessments/attempt/:id/submit', students, (req, res) => {
        const attempt = store.data.assessmentAttempts.find((a) => a.id === req.params.id);
        if (!attempt || attempt.studentId !== req.user.id) throw notFound('المحاولة غير موجودة.');
        if (attempt.status !== 'IN_PROGRESS') throw conflict('انتهت هذه المحاولة.');
        const body = isObject(req.body) ? req.body : {};
        const assessment = store.data.assessments[attempt.sessionId][attempt.phase];
        const answers = body.answers;
        if (!Array.isArray(answers) || answers.length !== attempt.order.length
            || answers.some((a, i) => !Number.isInteger(a) || a < -1 || a >= attempt.optionOrders[i].length)) {
            throw badRequest('الإجابات غير صالحة.');
        }
        if (typeof body.violation !== 'boolean') throw badRequest('violation يجب أن تكون true أو false.');
        const correct = answers.filter((a, i) => a >= 0
            && attempt.optionOrders[i][a] === assessment.questions[attempt.order[i]].correctIndex).length;
        attempt.answers = answers;
        attempt.violation = body.violation;
        attempt.score = Math.round((correct * 100) / answers.length);
        attempt.status = body.violation ? 'VIOLATION' : 'COMPLETED';
        const session = sessionById(store, attempt.sessionId);
        if (body.violation) recordViolation(store, { user: req.user, type: 'EXAM', subject: session.subject });
        const parentId = store.users.get(req.user.id)?.parentId;
        if (parentId) emitEnterprise(store, parentId, 'assessment:result', { attemptId: attempt.id });
        sendData(res, { score: attempt.score, status: attempt.status });
    });

    router.get('/assessments/results', parents, (req, res) => {
        const children = new Map(store.childrenOf(req.user.id).map((c) => [c.id, c]));
        const done = store.data.assessmentAttempts.filter((a) => children.has(a.studentId) && a.status !== 'IN_PROGRESS')
            .sort((a, b) => b.startedAt.localeCompare(a.startedAt));
        sendPage(req, res, done.map((a) => ({
            id: a.id, studentChild: { id: a.studentId, name: children.get(a.studentId).displayName },
            assessment: { phase: a.phase, session: { id: a.sessionId, subject: sessionById(store, a.sessionId).subject } },
            score: a.score, status: a.status,
        })));
    });

    router.get('/assignments/parent-results', parents, (req, res) => {
        const children = new Map(store.childrenOf(req.user.id).map((c) => [c.id, c]));
        const graded = store.data.submissions.filter((s) => children.has(s.studentId) && typeof s.score === 'number');
        sendPage(req, res, graded.map((s) => {
            const assignment = store.data.assignments.find((a) => a.id === s.assignmentId);
            return {
                id: s.id, studentChild: { id: s.studentId, name: children.get(s.studentId).displayName },
                assignment: { id: assignment.id, title: assignment.title, maxScore: assignment.maxScore },
                score: s.score, feedback: s.feedback,
            };
        }));
    });

    router.get('/operations/schedules', supervisorsOnly, (req, res) => {
        const scheduled = store.data.classSessions.filter((s) => s.status === 'SCHEDULED')
            .sort((a, b) => a.startTime.localeCompare(b.startTime));
        sendData(res, scheduled.map((s) => ({
            id: s.id, subject: s.subject, status: s.status, startTime: s.startTime, programId: s.programId,
            teacher: { id: s.teacherId, displayName: store.users.get(s.teacherId)?.displayName ?? '' },
        })));
    });

    router.put('/operations/schedules', supervisorsOnly, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const session = sessionById(store, text(body.sessionId));
        if (session.status !== 'SCHEDULED') throw conflict('يمكن إعادة جدولة الحصص المجدولة فقط.');
        const start = typeof body.startTime === 'string' ? new Date(body.startTime) : null;
        if (!start || Number.isNaN(start.getTime())) throw badRequest('وقت البدء غير صالح.');
        if (start.getTime() < store.now() - 60_000) throw badRequest('لا يمكن الجدولة في وقت مضى.');
        session.startTime = start.toISOString();
        sendData(res, { id: session.id, startTime: session.startTime });
    });

    router.get('/academics/cohorts', teachers, (req, res) => {
        const mine = new Set(store.data.teachingPrograms.filter((p) => p.teacherId === req.user.id).map((p) => p.id));
        sendPage(req, res, store.data.cohorts.filter((c) => mine.has(c.programId)).map((c) => {
            const program = programOf(store, c.programId);
            return {
                id: c.id, programId: c.programId, number: c.number, gender: c.gender, state: c.state,
                program: { id: program.id, title: program.title, subjects: program.subjects },
                _count: { enrollments: c.enrollments },
            };
        }));
    });

    router.get('/portal/contacts', (req, res) => {
        if (req.user.role === 'STUDENT') throw forbidden('المراسلة غير متاحة للطلاب.');
        sendData(res, contactsOf(store, req.user).map((u) => ({ id: u.id, displayName: u.displayName, role: u.role })));
    });

    router.get('/portal/:peerId', (req, res) => {
        const peer = contactsOf(store, req.user).find((u) => u.id === req.params.peerId);
        if (!peer) throw forbidden('لا يمكنك مراسلة هذا المستخدم.');
        const page = Math.max(Number.parseInt(req.query.page, 10) || 1, 1);
        const pageSize = Math.min(Math.max(Number.parseInt(req.query.pageSize, 10) || 50, 1), MAX_PORTAL_PAGE);
        const between = store.data.messages.filter((m) => (m.senderId === req.user.id && m.recipientId === peer.id)
            || (m.senderId === peer.id && m.recipientId === req.user.id))
            .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
        sendData(res, between.slice((page - 1) * pageSize, page * pageSize));
    });

    router.post('/portal', (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const peer = contactsOf(store, req.user).find((u) => u.id === body.peerId);
        if (!peer) throw forbidden('لا يمكنك مراسلة هذا المستخدم.');
        const message = text(body.text);
        if (message === '') throw badRequest('اكتب رسالتك أولاً.');
        if (message.length > MAX_MESSAGE) throw badRequest(`الرسالة أطول من ${MAX_MESSAGE} حرف.`);
        const record = {
            id: `msg-${store.nextNumber()}`, senderId: req.user.id, recipientId: peer.id, text: message,
            createdAt: new Date(store.now()).toISOString(),
        };
        store.data.messages.push(record);
        emitEnterprise(store, peer.id, 'portal:message', { id: record.id });
        sendData(res, record, 201);
    });

    return router;
};

extensions.push((router, control) => {
    router.post('/enterprise/emit', (req, res) => {
        const { store } = control;
        const body = isObject(req.body) ? req.body : {};
        const user = (typeof body.userId === 'string' && store.users.get(body.userId))
            || (body.phone && store.userByPhone(body.phone)) || (body.academicId && store.userByAcademicId(body.academicId));
        if (!user) throw notFound('no such user');
        if (typeof body.event !== 'string' || body.event === '') throw badRequest('event must be a text');
        emitEnterprise(store, user.id, body.event, body.payload ?? {});
        res.json({ userId: user.id, event: body.event });
    });
    router.get('/enterprise/audits', (req, res) => {
        res.json({ reports: control.store.data.supervisorReports, notes: control.store.data.teacherNotes });
    });
    router.get('/assessments/attempts', (req, res) => {
        const { sessionId } = req.query;
        res.json(control.store.data.assessmentAttempts.filter((a) => !sessionId || a.sessionId === sessionId));
    });
});
