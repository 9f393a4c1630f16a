'use strict';
// Namespace /sessions: the classroom channel. Connected sockets are known by user (room `user:{id}`); a socket
// that joins a class session enters the room `session:{id}`, which relays the teacher's board, everyone's
// hand and media events to the other members, and keeps the board so a late joiner gets a snapshot.
//
// Rooms: anyone signed in may join a session's room; the teacher's actions (board, rights) are taken from a
// TEACHER in the room, hands from a STUDENT. A room with a limit refuses students past it with ROOM_FULL and
// the limit. Every change of the students present, their hands, rights or media states sends `roster:state` to
// the whole room. Supervisors join unseen: they are in no roster and announce nothing.
//
// Rights: `speaker:grant` / `speaker:revoke` from the teacher are stored in the media room's grant table (so the
// student's next media token carries them), acknowledged to the teacher and delivered to the student's sockets
// as `speaker:granted` / `speaker:revoked`.
//
// Control routes (with --control), under /_control/sessions:
//   POST /capacity {"sessionId"?, "capacity": n | null}  student limit of one session (or of all); null lifts it
//   POST /push {"userId", "event", "payload"?}            emits one of PUSHED_EVENTS to that user's sockets
//   POST /end {"sessionId"}                               ends the session as the teacher's completion does
//   POST /grant {"sessionId", "userId", "mic", "cam"}     changes a student's rights on the server alone (no
//                                                         event), as when the student missed it
//   POST /join-delay {"delayMs", "times" (1)}             the next `times` joins are answered after delayMs
//   GET  /join-delay                                      {"delayMs", "pending"}: delayed joins not yet arrived
//   POST /drop-links                                      closes every connection's link, as a network drop
//                                                         would (the clients reconnect on their own)
//   GET  /state?sessionId=                                the room as the server holds it: board, roster, grants
const { extensions } = require('../control');
const { badRequest } = require('../http');
const { DEMO_LIVE_SESSION_ID, DEMO_LIVE_CHANNEL } = require('../seed');
const rtc = require('../routes/rtc');

const MODES = new Set(['camera', 'pdf', 'whiteboard']);
const PUSHED_EVENTS = new Set(['roster:state', 'speaker:granted', 'speaker:revoked', 'session:ended',
    'session:violation', 'board:snapshot', 'board:stroke', 'board:clear', 'board:mode', 'board:pdf', 'board:page']);
// A stroke event carries one finished stroke; a generous bound keeps a runaway sender from filling memory.
const MAX_STROKES_PER_EVENT = 100;

// Per stand-in (keyed by its store): the class sessions' boards, grants and the configured room limits.
const classrooms = new WeakMap();

function classroomsOf(store) {
    if (!classrooms.has(store)) {
        classrooms.set(store, {
            nsp: null, boards: new Map(), grants: new Map(), members: new Map(), capacities: new Map(), anyCapacity: null,
            joinDelay: { ms: 0, times: 0 },
        });
    }
    return classrooms.get(store);
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const sessionIdOf = (payload) => (isObject(payload) && typeof payload.sessionId === 'string' && payload.sessionId
    ? payload.sessionId : null);
const roomOf = (sessionId) => `session:${sessionId}`;

// The media room of a class session: the `agoraChannel` of its record when the data has one, the demo class's
// room, else "room-{sessionId}".
function channelOf(store, sessionId) {
    const records = Array.isArray(store.data.classSessions) ? store.data.classSessions : [];
    const record = records.find((s) => isObject(s) && s.id === sessionId);
    if (record && typeof record.agoraChannel === 'string' && record.agoraChannel) return record.agoraChannel;
    if (sessionId === DEMO_LIVE_SESSION_ID) return DEMO_LIVE_CHANNEL;
    return `room-${sessionId}`;
}

function boardOf(state, sessionId) {
    if (!state.boards.has(sessionId)) {
        state.boards.set(sessionId, { mode: 'whiteboard', page: 1, strokes: [], pdf: null });
    }
    return state.boards.get(sessionId);
}

function snapshot(board) {
    const copy = { mode: board.mode, page: board.page, strokes: board.strokes };
    if (board.pdf) copy.pdf = board.pdf;
    return copy;
}

// Users who joined a session's room, kept until the session ends.
function membersOf(state, sessionId) {
    if (!state.members.has(sessionId)) state.members.set(sessionId, new Set());
    return state.members.get(sessionId);
}

function grantsOf(state, sessionId) {
    if (!state.grants.has(sessionId)) state.grants.set(sessionId, new Map());
    return state.grants.get(sessionId);
}

function setGrant(store, sessionId, userId, mic, cam) {
    const state = classroomsOf(store);
    const grant = { mic: mic === true, cam: cam === true };
    grantsOf(state, sessionId).set(userId, grant);
    return rtc.setGrant(store, channelOf(store, sessionId), userId, grant);
}

async function socketsIn(nsp, sessionId) {
    return nsp.in(roomOf(sessionId)).fetchSockets();
}

async function studentsIn(nsp, sessionId) {
    const sockets = await socketsIn(nsp, sessionId);
    return new Set(sockets.filter((s) => s.data.user.role === 'STUDENT').map((s) => s.data.user.id));
}

// One entry per student present, in the order they joined.
async function rosterOf(store, sessionId) {
    const state = classroomsOf(store);
    const sockets = await socketsIn(state.nsp, sessionId);
    const students = new Map();
    for (const s of sockets) {
        const user = s.data.user;
        if (user.role !== 'STUDENT' || s.data.classroom?.sessionId !== sessionId) continue;
        const grant = grantsOf(state, sessionId).get(user.id) ?? { mic: false, cam: false };
        const previous = students.get(user.id);
        students.set(user.id, {
            userId: user.id,
            agoraUid: rtc.mediaUid(store, user.id),
            name: user.displayName ?? '',
            handRaised: !!previous?.handRaised || !!s.data.classroom.handRaised,
            micGranted: grant.mic,
            camGranted: grant.cam,
            micOn: !!previous?.micOn || !!s.data.classroom.micOn,
            camOn: !!previous?.camOn || !!s.data.classroom.camOn,
        });
    }
    return [...students.values()];
}

async function broadcastRoster(store, sessionId) {
    const state = classroomsOf(store);
    if (!state.nsp) return;
    const students = await rosterOf(store, sessionId);
    state.nsp.to(roomOf(sessionId)).emit('roster:state', { sessionId, students });
}

// Ends a class session: everyone in its room gets `session:ended` and leaves the room; the board and the
// rights are dropped. Called by the teacher's completion and the control API. The number of sockets told.
async function endSession(store, sessionId) {
    const state = classroomsOf(store);
    let told = 0;
    if (state.nsp) {
        const sockets = await socketsIn(state.nsp, sessionId);
        told = sockets.length;
        state.nsp.to(roomOf(sessionId)).emit('session:ended', { sessionId });
        for (const s of sockets) {
            if (s.data.classroom?.sessionId === sessionId) s.data.classroom = null;
        }
        state.nsp.in(roomOf(sessionId)).socketsLeave(roomOf(sessionId));
    }
    for (const userId of grantsOf(state, sessionId).keys()) rtc.setGrant(store, channelOf(store, sessionId), userId, {});
    state.boards.delete(sessionId);
    state.grants.delete(sessionId);
    state.members.delete(sessionId);
    return told;
}

// A student left the window during a lesson: the teacher and the observers of the room are told.
function reportViolation(store, { sessionId, user, subject, type }) {
    const state = classroomsOf(store);
    if (!state.nsp || !sessionId) return Promise.resolve(0);
    const payload = {
        sessionId,
        studentUserId: user.id,
        studentName: user.displayName ?? '',
        type,
        subject,
        createdAt: new Date(store.now()).toISOString(),
    };
    return socketsIn(state.nsp, sessionId).then((sockets) => {
        const watchers = sockets.filter((s) => s.data.user.role !== 'STUDENT');
        for (const s of watchers) s.emit('session:violation', payload);
        return watchers.length;
    });
}

function registerSessions(nsp, store) {
    const state = classroomsOf(store);
    state.nsp = nsp;

    nsp.on('connection', (socket) => {
        const user = socket.data.user;
        socket.join(`user:${user.id}`);
        const ack = (args) => (typeof args[args.length - 1] === 'function' ? args.pop() : () => {});
        // The session of an event: given and joined by this user; other events are ignored. A user counts as a
        // member until the session ends, so events queued during a dropped link and sent on reconnection, before
        // the room is joined again, still count.
        const joined = (payload) => {
            const sessionId = sessionIdOf(payload);
            if (!sessionId) return null;
            return socket.rooms.has(roomOf(sessionId)) || membersOf(state, sessionId).has(user.id) ? sessionId : null;
        };
        // The class's own teacher, when the data names one; an unknown session takes any teacher.
        const teachesIt = (sessionId) => {
            const record = store.data.classSessions?.find((s) => s?.id === sessionId);
            return user.role === 'TEACHER' && (!record?.teacherId || record.teacherId === user.id);
        };
        const teacherIn = (payload) => {
            const sessionId = joined(payload);
            return sessionId && teachesIt(sessionId) ? sessionId : null;
        };
        const studentIn = (payload) => (user.role === 'STUDENT' ? joined(payload) : null);

        socket.on('session:join', async (...args) => {
            const reply = ack(args);
            if (state.joinDelay.times > 0) {
                state.joinDelay.times -= 1;
                await new Promise((resolve) => setTimeout(resolve, state.joinDelay.ms));
                // The client went meanwhile: nothing to join for it.
                if (socket.disconnected) return;
            }
            const sessionId = sessionIdOf(args[0]);
            if (!sessionId) return reply({ joined: false, reason: 'BAD_REQUEST' });
            const capacity = state.capacities.has(sessionId) ? state.capacities.get(sessionId) : state.anyCapacity;
            if (user.role === 'STUDENT' && capacity !== null) {
                const students = await studentsIn(nsp, sessionId);
                if (!students.has(user.id) && students.size >= capacity) {
                    return reply({ joined: false, reason: 'ROOM_FULL', capacity });
                }
            }
            // One class at a time per socket.
            const previous = socket.data.classroom?.sessionId;
            if (previous && previous !== sessionId) {
                socket.leave(roomOf(previous));
                socket.data.classroom = null;
                await broadcastRoster(store, previous);
            }
            socket.join(roomOf(sessionId));
            membersOf(state, sessionId).add(user.id);
            if (socket.data.classroom?.sessionId !== sessionId) {
                socket.data.classroom = { sessionId, handRaised: false, micOn: false, camOn: false };
            }
            reply({ joined: true, board: snapshot(boardOf(state, sessionId)) });
            await broadcastRoster(store, sessionId);
        });

        // The teacher's board: kept for late joiners and relayed to the others in the room.
        socket.on('board:stroke', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || !Array.isArray(payload.strokes)) return;
            const strokes = payload.strokes.filter(isObject).slice(0, MAX_STROKES_PER_EVENT);
            if (strokes.length === 0) return;
            boardOf(state, sessionId).strokes.push(...strokes);
            socket.to(roomOf(sessionId)).emit('board:stroke', { sessionId, strokes });
        });
        socket.on('board:clear', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId) return;
            boardOf(state, sessionId).strokes = [];
            socket.to(roomOf(sessionId)).emit('board:clear', { sessionId });
        });
        socket.on('board:mode', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || !MODES.has(payload.mode)) return;
            boardOf(state, sessionId).mode = payload.mode;
            socket.to(roomOf(sessionId)).emit('board:mode', { sessionId, mode: payload.mode });
        });
        socket.on('board:pdf', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || typeof payload.fileId !== 'string' || payload.fileId === '') return;
            const board = boardOf(state, sessionId);
            board.pdf = { fileId: payload.fileId, name: String(payload.name ?? '') };
            board.page = 1;
            board.mode = 'pdf';
            socket.to(roomOf(sessionId)).emit('board:pdf', { sessionId, pdf: board.pdf, page: 1 });
        });
        socket.on('board:page', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || !Number.isInteger(payload.page) || payload.page < 1) return;
            boardOf(state, sessionId).page = payload.page;
            socket.to(roomOf(sessionId)).emit('board:page', { sessionId, page: payload.page });
        });

        // Hands (students) and media states (everyone but observers): relayed with the sender, and reflected in
        // the roster.
        const relay = (event, allowed, change) => async (payload) => {
            const sessionId = allowed(payload);
            if (!sessionId || !socket.data.classroom) return;
            const fields = change(payload);
            Object.assign(socket.data.classroom, fields);
            socket.to(roomOf(sessionId)).emit(event, { sessionId, userId: user.id, ...fields });
            await broadcastRoster(store, sessionId);
        };
        // Observers (supervisors, and teachers in another teacher's class) announce nothing.
        const announcer = (payload) => {
            const sessionId = joined(payload);
            if (!sessionId || user.role === 'SUPERVISOR' || (user.role === 'TEACHER' && !teachesIt(sessionId))) return null;
            return sessionId;
        };
        socket.on('hand:raise', relay('hand:raise', studentIn, () => ({ handRaised: true })));
        socket.on('hand:lower', relay('hand:lower', studentIn, () => ({ handRaised: false })));
        socket.on('media:state', relay('media:state', announcer,
            (p) => ({ micOn: p.micOn === true, camOn: p.camOn === true })));

        // The teacher's speaker rights for a student of the same session.
        const speaker = (event, grant) => async (...args) => {
            const reply = ack(args);
            const payload = args[0];
            const sessionId = teacherIn(payload);
            if (!sessionId) return reply({ ok: false, reason: 'هذا الإجراء متاح لمدرس الحصة فقط.' });
            const studentUserId = payload.studentUserId;
            if (typeof studentUserId !== 'string' || !(await studentsIn(nsp, sessionId)).has(studentUserId)) {
                return reply({ ok: false, reason: 'الطالب غير موجود في الحصة.' });
            }
            const rights = grant(payload);
            // The media server learns the right before the student does, so the student can publish at once.
            await setGrant(store, sessionId, studentUserId, rights.mic, rights.cam);
            const studentSockets = await nsp.in(`user:${studentUserId}`).fetchSockets();
            for (const s of studentSockets) {
                // A granted hand is answered: it goes down with the grant, as on the student's screen.
                if (s.data.classroom?.sessionId === sessionId) s.data.classroom.handRaised = false;
            }
            const delivered = event === 'speaker:granted' ? { sessionId, ...rights } : { sessionId };
            nsp.to(`user:${studentUserId}`).emit(event, delivered);
            reply({ ok: true });
            await broadcastRoster(store, sessionId);
        };
        socket.on('speaker:grant', speaker('speaker:granted', (p) => ({ mic: p.mic === true, cam: p.cam === true })));
        socket.on('speaker:revoke', speaker('speaker:revoked', () => ({ mic: false, cam: false })));

        socket.on('disconnect', async () => {
            const sessionId = socket.data.classroom?.sessionId;
            if (sessionId) await broadcastRoster(store, sessionId);
        });
    });
}

extensions.push((router, control) => {
    const state = classroomsOf(control.store);
    control.resetHooks.push(() => {
        state.boards.clear();
        state.grants.clear();
        state.members.clear();
        state.capacities.clear();
        state.anyCapacity = null;
        state.joinDelay = { ms: 0, times: 0 };
    });
    const requireNsp = () => {
        if (!state.nsp) throw badRequest('the /sessions namespace is not attached');
    };

    router.post('/sessions/capacity', (req, res) => {
        const { sessionId, capacity } = req.body ?? {};
        if (capacity !== null && !(Number.isInteger(capacity) && capacity >= 0)) {
            throw badRequest('capacity must be a whole number or null');
        }
        if (sessionId === undefined) state.anyCapacity = capacity;
        else if (typeof sessionId === 'string') state.capacities.set(sessionId, capacity);
        else throw badRequest('sessionId must be a text');
        res.json({ sessionId: sessionId ?? null, capacity });
    });

    router.post('/sessions/join-delay', (req, res) => {
        const { delayMs, times = 1 } = req.body ?? {};
        if (!Number.isFinite(delayMs) || delayMs < 0) throw badRequest('delayMs must be a number of milliseconds');
        if (!Number.isInteger(times) || times < 1) throw badRequest('times must be a positive integer');
        state.joinDelay = { ms: delayMs, times };
        res.json({ delayMs, times });
    });

    // How many of the delayed joins have not arrived yet.
    router.get('/sessions/join-delay', (req, res) => {
        res.json({ delayMs: state.joinDelay.ms, pending: state.joinDelay.times });
    });

    router.post('/sessions/drop-links', (req, res) => {
        requireNsp();
        const sockets = [...state.nsp.sockets.values()];
        for (const socket of sockets) socket.conn.close();
        res.json({ dropped: sockets.length });
    });

    router.post('/sessions/push', async (req, res) => {
        const { userId, event, payload = {} } = req.body ?? {};
        if (typeof userId !== 'string' || !PUSHED_EVENTS.has(event)) {
            throw badRequest(`userId and one of the events ${[...PUSHED_EVENTS].join(', ')} are required`);
        }
        requireNsp();
        const sockets = await state.nsp.in(`user:${userId}`).fetchSockets();
        state.nsp.to(`user:${userId}`).emit(event, payload);
        res.json({ delivered: sockets.length });
    });

    router.post('/sessions/end', async (req, res) => {
        const sessionId = sessionIdOf(req.body);
        if (!sessionId) throw badRequest('sessionId is required');
        res.json({ sessionId, told: await endSession(control.store, sessionId) });
    });

    router.post('/sessions/grant', async (req, res) => {
        const sessionId = sessionIdOf(req.body);
        const { userId, mic, cam } = req.body ?? {};
        if (!sessionId || typeof userId !== 'string') throw badRequest('sessionId and userId are required');
        await setGrant(control.store, sessionId, userId, mic, cam);
        await broadcastRoster(control.store, sessionId);
        res.json({ sessionId, userId, mic: mic === true, cam: cam === true });
    });

    router.get('/sessions/state', async (req, res) => {
        const sessionId = typeof req.query.sessionId === 'string' ? req.query.sessionId : '';
        if (!sessionId) throw badRequest('sessionId is required');
        requireNsp();
        const board = state.boards.get(sessionId);
        res.json({
            sessionId,
            channel: channelOf(control.store, sessionId),
            board: board ? snapshot(board) : null,
            roster: await rosterOf(control.store, sessionId),
            grants: Object.fromEntries(grantsOf(state, sessionId)),
        });
    });
});

module.exports = registerSessions;
module.exports.endSession = endSession;
module.exports.reportViolation = reportViolation;
module.exports.channelOf = channelOf;
module.exports.classroomsOf = classroomsOf;
// The sessions routes end a completed session's room through the same path as the control API.
module.exports.endSessionRoom = endSession;
