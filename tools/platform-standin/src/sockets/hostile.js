'use strict';
// A hostile or broken classroom peer, for tests: the stand-in makes the payloads itself (so a test does not post
// megabytes through the control API) and emits them to one user's /sessions sockets, as a broken teacher's client
// or server would.
//
// Control route (with --control): POST /_control/sessions/hostile {"userId", "kind", ...}
//   kind "stroke"    {width, points, count?}       board:stroke with `count` strokes (default 1) of `points`
//                                                  coordinate pairs in a zigzag, width as given (any JSON number)
//   kind "snapshot"  {strokes, points, bytes?}     board:snapshot of `strokes` strokes of `points` pairs; with
//                                                  `bytes`, one filler member pads the message to about that size
//   kind "roster"    {entries, sameUid?}           roster:state with `entries` students; with sameUid all share
//                                                  one media id
//   kind "endlessPdf" {sessionId, count}           `count` board:pdf events, each naming a new material whose
//                                                  download never ends (see routes/classroom.js)
//   kind "message"   {event, bytes}                one event whose payload is a text of `bytes` characters
// Sizes are bounded here too, so a typo cannot make the stand-in itself run out of memory.
const { extensions } = require('../control');
const { badRequest } = require('../http');
const { classroomsOf } = require('./sessions');
const { addEndlessMaterial } = require('../routes/classroom');

const MAX_POINTS = 1_000_000;
const MAX_BYTES = 256 * 1024 * 1024;
const MAX_ENTRIES = 1_000_000;
const MAX_COUNT = 1000;

const whole = (value, fallback, max) => {
    const n = value === undefined ? fallback : value;
    if (!Number.isInteger(n) || n < 0 || n > max) throw badRequest(`a whole number from 0 to ${max} is required`);
    return n;
};

function zigzag(points, seed) {
    const flat = new Array(points * 2);
    for (let i = 0; i < points; ++i) {
        flat[2 * i] = (i * 37 + seed * 11) % 1000 / 1000;
        flat[2 * i + 1] = i % 2 === 0 ? 0.02 : 0.98;
    }
    return flat;
}

function stroke(id, width, points) {
    return { id, color: '#D32F2F', width, isEraser: false, points: zigzag(points, id.length) };
}

extensions.push((router, control) => {
    const state = classroomsOf(control.store);

    router.post('/sessions/hostile', async (req, res) => {
        const body = req.body ?? {};
        const { userId, kind } = body;
        if (typeof userId !== 'string') throw badRequest('userId is required');
        if (!state.nsp) throw badRequest('the /sessions namespace is not attached');
        const to = state.nsp.to(`user:${userId}`);
        const sockets = await state.nsp.in(`user:${userId}`).fetchSockets();
        switch (kind) {
        case 'stroke': {
            const points = whole(body.points, 2, MAX_POINTS);
            const count = whole(body.count, 1, MAX_COUNT);
            const width = typeof body.width === 'number' ? body.width : 4;
            const strokes = Array.from({ length: count }, (_, i) => stroke(`hostile-${i}`, width, points));
            to.emit('board:stroke', { strokes });
            break;
        }
        case 'snapshot': {
            const count = whole(body.strokes, 0, MAX_ENTRIES);
            const points = whole(body.points, 2, MAX_POINTS);
            if (count * points > 20 * MAX_POINTS) throw badRequest('strokes × points is too large');
            const board = { mode: 'whiteboard', page: 1, strokes: [] };
            for (let i = 0; i < count; ++i) board.strokes.push(stroke(`snap-${i}`, 4, points));
            if (body.bytes !== undefined) board.filler = 'x'.repeat(whole(body.bytes, 0, MAX_BYTES));
            to.emit('board:snapshot', board);
            break;
        }
        case 'roster': {
            const entries = whole(body.entries, 0, MAX_ENTRIES);
            const students = Array.from({ length: entries }, (_, i) => ({
                userId: `hostile-${i}`, agoraUid: body.sameUid ? 4242 : 100000 + i, name: `طالب ${i}`,
                handRaised: i % 3 === 0, micGranted: false, camGranted: i % 2 === 0,
            }));
            to.emit('roster:state', { students });
            break;
        }
        case 'endlessPdf': {
            if (typeof body.sessionId !== 'string') throw badRequest('sessionId is required');
            const count = whole(body.count, 1, MAX_COUNT);
            for (let i = 0; i < count; ++i) {
                const fileId = addEndlessMaterial(control.store, body.sessionId);
                to.emit('board:pdf', { sessionId: body.sessionId, pdf: { fileId, name: `${fileId}.pdf` }, page: 1 });
            }
            break;
        }
        case 'message': {
            if (typeof body.event !== 'string') throw badRequest('event is required');
            to.emit(body.event, { filler: 'x'.repeat(whole(body.bytes, 0, MAX_BYTES)) });
            break;
        }
        default:
            throw badRequest('kind must be stroke, snapshot, roster, endlessPdf or message');
        }
        res.json({ delivered: sockets.length });
    });
});
