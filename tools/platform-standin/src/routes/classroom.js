'use strict';
// A live class's REST side: the PDF material the teacher shows (upload as multipart, download by file id) and
// the students' window-leaving reports, which reach the teacher and the observers of the room at once.
//
//   POST /sessions/{id}/materials            teacher; multipart, one file part "file": a PDF up to the limit
//                                            -> {fileId, name}
//   GET  /sessions/{id}/materials/{fileId}   anyone signed in; the file's bytes (application/pdf), no envelope
//   POST /monitoring/violations              {classSessionId?, type, subject} -> {id}
//
// Control routes (with --control): POST /_control/sessions/material-limit {"bytes": n | null} sets the upload
// limit (null: back to the default); GET /_control/sessions/endless-material counts the never-ending downloads
// (started, open) that the hostile peer's board:pdf events point at (sockets/hostile.js); GET
// /_control/sessions/materials lists the stored files
// [{fileId, sessionId, name, size}], so a test can see that an upload cut off mid-way left nothing behind (multer
// drops a request that ends early before the route runs).
const express = require('express');
const multer = require('multer');
const { extensions } = require('../control');
const { requireRole } = require('../auth');
const { ApiError, badRequest, notFound, sendData } = require('../http');
const { reportViolation } = require('../sockets/sessions');
const { recordViolation } = require('./family');

const DEFAULT_MATERIAL_LIMIT = 20 * 1024 * 1024;
const PDF_MAGIC = Buffer.from('%PDF-');

// Per store data (a reset drops the files): uploaded files by id, and the limit in force.
const states = new WeakMap();
function materials(store) {
    let state = states.get(store.data);
    if (!state) {
        state = { files: new Map(), limit: DEFAULT_MATERIAL_LIMIT, endless: { started: 0, open: 0 } };
        states.set(store.data, state);
    }
    return state;
}

const megabytes = (bytes) => Math.max(1, Math.round(bytes / (1024 * 1024)));

// multer with the limit in force now; its size refusal becomes the 413 the client shows.
function receiveFile(store) {
    return (req, res, next) => {
        const { limit } = materials(store);
        // File names arrive as UTF-8 (Arabic names included), as browsers and the client send them.
        const parse = multer({
            storage: multer.memoryStorage(), limits: { fileSize: limit, files: 1 }, defParamCharset: 'utf8',
        }).single('file');
        parse(req, res, (error) => {
            if (error instanceof multer.MulterError && error.code === 'LIMIT_FILE_SIZE') {
                return next(new ApiError(413, `حجم الملف أكبر من الحد المسموح (${megabytes(limit)} ميجابايت).`));
            }
            if (error instanceof multer.MulterError) return next(badRequest('أرفق ملف PDF واحداً في الحقل file.'));
            next(error);
        });
    };
}

// A download that never ends, for the hostile-peer tests: a PDF header, then chunks without a length until the
// client goes (bounded here: at most ENDLESS_LIMIT bytes or ENDLESS_MS, so a test that forgets it stops anyway).
const ENDLESS_CHUNK = Buffer.alloc(64 * 1024, 0x20);
const ENDLESS_LIMIT = 2 * 1024 * 1024 * 1024;
const ENDLESS_MS = 120_000;

function sendEndless(counts, res) {
    counts.started += 1;
    counts.open += 1;
    let sent = 0;
    let done = false;
    const started = Date.now();
    const finish = () => {
        if (done) return;
        done = true;
        counts.open -= 1;
    };
    res.on('close', finish);
    res.status(200).type('application/pdf');
    res.write(PDF_MAGIC);
    const pump = () => {
        while (!done && sent < ENDLESS_LIMIT && Date.now() - started < ENDLESS_MS) {
            sent += ENDLESS_CHUNK.length;
            if (!res.write(ENDLESS_CHUNK)) return res.once('drain', pump);
        }
        if (!done) res.end();
    };
    pump();
}

// Adds a material of a session whose download never ends; its file id.
function addEndlessMaterial(store, sessionId) {
    const fileId = `m-${store.nextNumber()}`;
    materials(store).files.set(fileId, { sessionId, name: `${fileId}.pdf`, endless: true });
    return fileId;
}

module.exports = function classroomRoutes(store) {
    const router = express.Router();

    router.post('/sessions/:sessionId/materials', requireRole('TEACHER'), receiveFile(store), (req, res) => {
        const file = req.file;
        if (!file) throw badRequest('أرفق ملف PDF واحداً في الحقل file.');
        if (file.size < PDF_MAGIC.length || !file.buffer.subarray(0, PDF_MAGIC.length).equals(PDF_MAGIC)) {
            throw new ApiError(415, 'الملف المرفوع ليس ملف PDF صالحاً.');
        }
        const state = materials(store);
        const fileId = `m-${store.nextNumber()}`;
        const name = file.originalname || 'material.pdf';
        state.files.set(fileId, { sessionId: req.params.sessionId, name, bytes: file.buffer });
        sendData(res, { fileId, name }, 201);
    });

    router.get('/sessions/:sessionId/materials/:fileId', (req, res) => {
        const file = materials(store).files.get(req.params.fileId);
        if (!file || file.sessionId !== req.params.sessionId) throw notFound('الملف غير موجود في هذه الحصة.');
        if (file.endless) return sendEndless(materials(store).endless, res);
        res.status(200).type('application/pdf').send(file.bytes);
    });

    router.post('/monitoring/violations', async (req, res) => {
        const body = req.body ?? {};
        const { classSessionId, type, subject } = body;
        if (typeof type !== 'string' || type === '') throw badRequest('نوع المخالفة مطلوب.');
        if (classSessionId !== undefined && typeof classSessionId !== 'string') throw badRequest('رقم الحصة غير صالح.');
        const id = `v-${store.nextNumber()}`;
        recordViolation(store, { user: req.user, type, subject: typeof subject === 'string' ? subject : '' });
        await reportViolation(store, {
            sessionId: classSessionId, user: req.user, subject: typeof subject === 'string' ? subject : '', type,
        });
        sendData(res, { id }, 201);
    });

    return router;
};

extensions.push((router, control) => {
    // How many endless downloads were started and how many are still open.
    router.get('/sessions/endless-material', (req, res) => res.json(materials(control.store).endless));

    router.post('/sessions/material-limit', (req, res) => {
        const { bytes } = req.body ?? {};
        if (bytes !== null && !(Number.isInteger(bytes) && bytes > 0)) throw badRequest('bytes must be a positive integer or null');
        materials(control.store).limit = bytes ?? DEFAULT_MATERIAL_LIMIT;
        res.json({ bytes: materials(control.store).limit });
    });
    router.get('/sessions/materials', (req, res) => {
        res.json([...materials(control.store).files].filter(([, file]) => !file.endless).map(([fileId, file]) => ({
            fileId, sessionId: file.sessionId, name: file.name, size: file.bytes.length,
        })));
    });
});

module.exports.addEndlessMaterial = addEndlessMaterial;
