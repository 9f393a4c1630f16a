'use strict';
// Namespace /sessions: the classroom channel. Connected sockets are known by user (room `user:{id}`); a socket
// that joins a class session enters the room `session:{id}`, which relays the teacher's board, everyone's
// hand and media events to the other members, and keeps the board so a late joiner gets a snapshot.
//
// Control routes (with --control), under /_control/sessions:
//   POST /capacity {"sessionId"?, "capacity": n | null}  student limit of one session (or of all); null lifts it
//   POST /push {"userId", "event", "payload"?}            emits one of PUSHED_EVENTS to that user's sockets
//   POST /drop-links                                      closes every connection's link, as a network drop
//                                                         would (the clients reconnect on their own)
const { extensions } = require('../control');
const { badRequest } = require('../http');

const MODES = new Set(['camera', 'pdf', 'whiteboard']);
const PUSHED_EVENTS = new Set(['roster:state', 'speaker:granted', 'speaker:revoked', 'session:ended',
    'session:violation']);

// Per stand-in (keyed by its store): the class sessions' boards and the configured room limits.
const classrooms = new WeakMap();

function classroomsOf(store) {
    if (!classrooms.has(store)) classrooms.set(store, { nsp: null, boards: new Map(), capacities: new Map(), anyCapacity: null });
    return classrooms.get(store);
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const sessionIdOf = (payload) => (isObject(payload) && typeof payload.sessionId === 'string' && payload.sessionId
    ? payload.sessionId : null);
const roomOf = (sessionId) => `session:${sessionId}`;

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

async function studentsIn(nsp, sessionId) {
    const sockets = await nsp.in(roomOf(sessionId)).fetchSockets();
    return new Set(sockets.filter((s) => s.data.user.role === 'STUDENT').map((s) => s.data.user.id));
}

// Every member's entry, one per user, sent to the room after each change.
async function broadcastRoster(nsp, sessionId) {
    const sockets = await nsp.in(roomOf(sessionId)).fetchSockets();
    const students = new Map();
    for (const s of sockets) {
        const user = s.data.user;
        if (user.role !== 'STUDENT') continue;
        students.set(user.id, {
            userId: user.id,
            name: user.displayName,
            handRaised: !!s.data.classroom?.handRaised,
            micOn: !!s.data.classroom?.micOn,
            camOn: !!s.data.classroom?.camOn,
        });
    }
    nsp.to(roomOf(sessionId)).emit('roster:state', { sessionId, students: [...students.values()] });
}

module.exports = function registerSessions(nsp, store) {
    const state = classroomsOf(store);
    state.nsp = nsp;

    nsp.on('connection', (socket) => {
        const user = socket.data.user;
        socket.join(`user:${user.id}`);
        const ack = (args) => (typeof args[args.length - 1] === 'function' ? args.pop() : () => {});
        // The session of an event: given and joined by this socket; other events are ignored.
        const joined = (payload) => {
            const sessionId = sessionIdOf(payload);
            return sessionId && socket.rooms.has(roomOf(sessionId)) ? sessionId : null;
        };
        const teacherIn = (payload) => (user.role === 'TEACHER' ? joined(payload) : null);

        socket.on('session:join', async (...args) => {
            const reply = ack(args);
            const sessionId = sessionIdOf(args[0]);
            if (!sessionId) return reply({ joined: false, reason: 'BAD_REQUEST' });
            const capacity = state.capacities.has(sessionId) ? state.capacities.get(sessionId) : state.anyCapacity;
            if (user.role === 'STUDENT' && capacity !== null) {
                const students = await studentsIn(nsp, sessionId);
                if (!students.has(user.id) && students.size >= capacity) {
                    return reply({ joined: false, reason: 'ROOM_FULL', capacity });
                }
            }
            socket.join(roomOf(sessionId));
            socket.data.classroom = { sessionId, handRaised: false, micOn: false, camOn: false };
            reply({ joined: true, board: snapshot(boardOf(state, sessionId)) });
            await broadcastRoster(nsp, sessionId);
        });

        // The teacher's board: kept for late joiners and relayed to the others in the room.
        socket.on('board:stroke', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || !Array.isArray(payload.strokes)) return;
            const strokes = payload.strokes.filter(isObject);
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
            if (!sessionId || typeof payload.fileId !== 'string') return;
            const board = boardOf(state, sessionId);
            board.pdf = { fileId: payload.fileId, name: String(payload.name ?? '') };
            board.page = 1;
            socket.to(roomOf(sessionId)).emit('board:pdf', { sessionId, pdf: board.pdf, page: 1 });
        });
        socket.on('board:page', (payload) => {
            const sessionId = teacherIn(payload);
            if (!sessionId || !Number.isInteger(payload.page) || payload.page < 1) return;
            boardOf(state, sessionId).page = payload.page;
            socket.to(roomOf(sessionId)).emit('board:page', { sessionId, page: payload.page });
        });

        // Hands and media states: relayed with the sender, and reflected in the roster.
        const relay = (event, change) => async (payload) => {
            const sessionId = joined(payload);
            if (!sessionId) return;
            const fields = change(payload);
            Object.assign(socket.data.classroom, fields);
            socket.to(roomOf(sessionId)).emit(event, { sessionId, userId: user.id, ...fields });
            await broadcastRoster(nsp, sessionId);
        };
        socket.on('hand:raise', relay('hand:raise', () => ({ handRaised: true })));
        socket.on('hand:lower', relay('hand:lower', () => ({ handRaised: false })));
        socket.on('media:state', relay('media:state', (p) => ({ micOn: p.micOn === true, camOn: p.camOn === true })));

        // The teacher's speaker rights for a student of the same session.
        const speaker = (event, pushed) => async (...args) => {
            const reply = ack(args);
            const payload = args[0];
            const sessionId = teacherIn(payload);
            if (!sessionId) return reply({ ok: false, reason: 'هذا الإجراء متاح لمدرس الحصة فقط.' });
            const studentUserId = isObject(payload) ? payload.studentUserId : null;
            if (typeof studentUserId !== 'string' || !(await studentsIn(nsp, sessionId)).has(studentUserId)) {
                return reply({ ok: false, reason: 'الطالب غير موجود في الحصة.' });
            }
            nsp.to(`user:${studentUserId}`).emit(event, pushed(payload));
            reply({ ok: true });
        };
        socket.on('speaker:grant', speaker('speaker:granted', (p) => ({ mic: p.mic === true, cam: p.cam === true })));
        socket.on('speaker:revoke', speaker('speaker:revoked', () => ({})));

        socket.on('disconnect', async () => {
            const sessionId = socket.data.classroom?.sessionId;
            if (sessionId) await broadcastRoster(nsp, sessionId);
        });
    });
};

extensions.push((router, control) => {
    const state = classroomsOf(control.store);
    control.resetHooks.push(() => {
        state.boards.clear();
        state.capacities.clear();
        state.anyCapacity = null;
    });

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

    router.post('/sessions/drop-links', (req, res) => {
        if (!state.nsp) throw badRequest('the /sessions namespace is not attached');
        const sockets = [...state.nsp.sockets.values()];
        for (const socket of sockets) socket.conn.close();
        res.json({ dropped: sockets.length });
    });

    router.post('/sessions/push', async (req, res) => {
        const { userId, event, payload = {} } = req.body ?? {};
        if (typeof userId !== 'string' || !PUSHED_EVENTS.has(event)) {
            throw badRequest(`userId and one of the events ${[...PUSHED_EVENTS].join(', ')} are required`);
        }
        if (!state.nsp) throw badRequest('the /sessions namespace is not attached');
        const sockets = await state.nsp.in(`user:${userId}`).fetchSockets();
        state.nsp.to(`user:${userId}`).emit(event, payload);
        res.json({ delivered: sockets.length });
    });
});

// A session that has been completed: everyone in its room hears `session:ended` and leaves the room.
async function endSessionRoom(store, sessionId) {
    const state = classroomsOf(store);
    state.boards.delete(sessionId);
    if (!state.nsp) return 0;
    const room = roomOf(sessionId);
    const sockets = await state.nsp.in(room).fetchSockets();
    state.nsp.to(room).emit('session:ended', { sessionId });
    state.nsp.in(room).socketsLeave(room);
    return sockets.length;
}

module.exports.endSessionRoom = endSessionRoom;
