'use strict';
// Class sessions: a teacher schedules, starts and completes them; students see those of the programs they are
// enrolled in; supervisors list the running ones.
const express = require('express');
const { badRequest, forbidden, notFound, sendData, sendPage } = require('../http');
const { requireRole } = require('../auth');
const { endSessionRoom } = require('../sockets/sessions');

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// A session as the client reads it: the program's title and the teacher's name travel inside it.
function sessionRecord(store, session) {
    const program = store.data.teachingPrograms.find((p) => p.id === session.programId) ?? null;
    const teacher = store.users.get(session.teacherId) ?? null;
    return {
        id: session.id,
        subject: session.subject,
        startTime: session.startTime,
        status: session.status,
        quadrantBlock: session.quadrantBlock,
        agoraChannel: session.agoraChannel,
        programId: session.programId,
        isLocked: session.status !== 'LIVE',
        program: program ? { id: program.id, title: program.title } : null,
        teacher: teacher ? { id: teacher.id, user: { displayName: teacher.displayName } } : null,
    };
}

function isSupervising(user) {
    return user.role === 'SUPERVISOR' || (user.role === 'TEACHER' && user.isSupervisor === true);
}

// The sessions a user sees as their own, not completed, soonest first (running ones lead).
function sessionsOf(store, user) {
    const open = store.data.classSessions.filter((s) => s.status !== 'COMPLETED' && s.status !== 'CANCELLED');
    let mine = [];
    if (user.role === 'TEACHER') mine = open.filter((s) => s.teacherId === user.id);
    else if (user.role === 'STUDENT') {
        const enrolled = new Set(store.data.enrollments[user.id] ?? []);
        mine = open.filter((s) => enrolled.has(s.programId));
    }
    return [...mine].sort((a, b) => (a.status === 'LIVE' ? 0 : 1) - (b.status === 'LIVE' ? 0 : 1)
        || a.startTime.localeCompare(b.startTime));
}

function ownSession(store, req) {
    const session = store.data.classSessions.find((s) => s.id === req.params.id);
    if (!session) throw notFound('الحصة غير موجودة.');
    if (session.teacherId !== req.user.id) throw forbidden('هذه الحصة ليست من حصصك.');
    return session;
}

module.exports = function sessionRoutes(store) {
    const router = express.Router();

    router.get('/sessions/mine', (req, res) => {
        sendPage(req, res, sessionsOf(store, req.user).map((s) => sessionRecord(store, s)));
    });

    router.get('/supervisor/classes', (req, res) => {
        if (!isSupervising(req.user)) throw forbidden('لا تملك صلاحية الوصول إلى هذه الخدمة.');
        // Running classes first, then the scheduled ones, soonest first.
        const listed = store.data.classSessions.filter((s) => s.status === 'LIVE' || s.status === 'SCHEDULED')
            .sort((a, b) => (a.status === 'LIVE' ? 0 : 1) - (b.status === 'LIVE' ? 0 : 1)
                || a.startTime.localeCompare(b.startTime));
        sendData(res, listed.map((s) => sessionRecord(store, s)));
    });

    router.post('/sessions', requireRole('TEACHER'), (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const program = store.data.teachingPrograms.find((p) => p.id === body.programId && p.teacherId === req.user.id);
        if (!program) throw badRequest('البرنامج غير موجود أو لا تدرّسه.');
        if (typeof body.subject !== 'string' || !program.subjects.includes(body.subject)) {
            throw badRequest('المادة ليست من مواد البرنامج.');
        }
        const start = typeof body.startTime === 'string' ? new Date(body.startTime) : null;
        if (!start || Number.isNaN(start.getTime())) throw badRequest('وقت البدء غير صالح.');
        let cohortId = null;
        if (body.cohortId !== undefined && body.cohortId !== null) {
            const cohort = (store.data.cohorts ?? []).find((c) => c.id === body.cohortId && c.programId === program.id);
            if (!cohort) throw badRequest('الشعبة ليست من شعب هذا البرنامج.');
            if (!cohort.gender || cohort.state === 'FORMING') throw badRequest('الشعبة لم تكتمل بعد.');
            cohortId = cohort.id;
        }
        const id = `s-${store.nextNumber()}`;
        const session = {
            id, programId: program.id, subject: body.subject, teacherId: req.user.id, status: 'SCHEDULED',
            startTime: start.toISOString(), quadrantBlock: Number.isInteger(body.quadrantBlock) ? body.quadrantBlock : 1,
            agoraChannel: `room-${id}`, cohortId: cohortId ?? `cohort-${program.id}`,
        };
        store.data.classSessions.push(session);
        sendData(res, sessionRecord(store, session), 201);
    });

    router.post('/sessions/:id/go-live', requireRole('TEACHER'), (req, res) => {
        const session = ownSession(store, req);
        if (session.status === 'COMPLETED') throw badRequest('انتهت هذه الحصة.');
        session.status = 'LIVE';
        sendData(res, sessionRecord(store, session));
    });

    router.post('/sessions/:id/complete', requireRole('TEACHER'), async (req, res) => {
        const session = ownSession(store, req);
        session.status = 'COMPLETED';
        await endSessionRoom(store, session.id);
        sendData(res, sessionRecord(store, session));
    });

    return router;
};

module.exports.sessionRecord = sessionRecord;
