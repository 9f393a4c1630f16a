'use strict';
// Builds the stand-in: the API under /api/v1, Socket.IO on the same origin, and the control routes if asked.
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const express = require('express');
const { ApiError, notFound } = require('./http');
const { authenticate } = require('./auth');
const { Store } = require('./store');
const { Control } = require('./control');
const { attachSockets, disconnectAll } = require('./sockets');

const API_PREFIX = '/api/v1';
// Route modules by area, each `(store) => express.Router`. Later areas add theirs here.
const ROUTES = [
    require('./routes/auth'), require('./routes/students'), require('./routes/platform'), require('./routes/programs'),
    require('./routes/rtc'), require('./routes/sessions'), require('./routes/teachers'), require('./routes/exams'),
    require('./routes/notifications'), require('./routes/classroom'), require('./routes/assignments'),
    require('./routes/teacher_account'), require('./routes/family'), require('./routes/enterprise'),
];

function errorHandler(log) {
    // Express recognises error handlers by their four parameters.
    // eslint-disable-next-line no-unused-vars
    return (error, req, res, next) => {
        if (error instanceof ApiError) return res.status(error.status).json(error.body);
        if (error.type === 'entity.parse.failed') return res.status(400).json({ message: 'جسم الطلب ليس JSON صالحاً.' });
        if (error.status >= 400 && error.status < 500) return res.status(error.status).json({ message: error.message });
        log(`error on ${req.method} ${req.path}: ${error.stack ?? error}`);
        res.status(500).json({ message: 'حدث خطأ في الخادم التجريبي.' });
    };
}

// options: seed, accessTtlSeconds, otpCode, otpTtlSeconds, control (bool), tls ({cert, key} file paths) or null,
// log (function taking one line).
function createStandin(options) {
    const log = options.log ?? (() => {});
    const store = new Store(options);
    const control = new Control(store, { tls: options.tls });

    const app = express();
    app.disable('x-powered-by');
    app.set('etag', false);
    app.use(express.json({ limit: '10mb' }));
    app.use((req, res, next) => {
        const started = Date.now();
        const { method, path } = req; // routers rewrite req.path on the way
        res.on('finish', () => log(`${method} ${path} ${res.statusCode} ${Date.now() - started}ms`));
        next();
    });

    const api = express.Router();
    api.use(control.recorder());
    api.use(control.faultInjector());
    api.use(authenticate(store));
    for (const routes of ROUTES) api.use(routes(store));
    api.use((req) => {
        throw notFound(`لا توجد خدمة على ${req.method} ${req.path}.`);
    });
    app.use(API_PREFIX, api);
    if (options.control) app.use('/_control', control.router());
    app.use(errorHandler(log));

    const server = options.tls
        ? https.createServer({ cert: fs.readFileSync(options.tls.cert), key: fs.readFileSync(options.tls.key) }, app)
        : http.createServer(app);
    const io = attachSockets(server, store);
    control.resetHooks.push(() => disconnectAll(io));

    return { app, server, io, store, control, API_PREFIX };
}

module.exports = { createStandin, API_PREFIX };
