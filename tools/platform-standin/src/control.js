'use strict';
// Test hooks: the log of received API requests, scripted answers, and the /_control routes that drive them.
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const express = require('express');
const { badRequest, forbidden, notFound } = require('./http');

const SECRET_KEY = /password|token|secret|^code$/i;
const SECRET_HEADERS = new Set(['authorization', 'proxy-authorization', 'cookie', 'set-cookie']);
const LOG_LIMIT = 5000;

function redact(value) {
    if (Array.isArray(value)) return value.map(redact);
    if (value === null || typeof value !== 'object') return value;
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, SECRET_KEY.test(k) ? '***' : redact(v)]));
}

function safeHeaders(headers) {
    return Object.fromEntries(Object.entries(headers).map(([k, v]) => {
        if (!SECRET_HEADERS.has(k)) return [k, v];
        // Keep the scheme so tests can see that a bearer token was sent, never the token.
        return [k, k === 'authorization' ? String(v).split(' ')[0] + ' ***' : '***'];
    }));
}

function uploadedFiles(req) {
    const files = req.file ? [req.file] : Array.isArray(req.files) ? req.files : Object.values(req.files ?? {}).flat();
    return files.map((f) => ({ field: f.fieldname, name: f.originalname, type: f.mimetype, size: f.size }));
}

// Control routes of modules outside the API (the socket namespaces): `(router, control) => void`, pushed when
// those modules load and mounted with the routes below.
const extensions = [];

const isLoopback = (address) => address === '127.0.0.1' || address === '::1' || address === '::ffff:127.0.0.1';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Control {
    // tls: {cert, key} file paths when the stand-in serves https (the redirect target then does too).
    constructor(store, { tls = null } = {}) {
        this.store = store;
        this.tls = tls;
        this.requests = [];
        this.faults = [];
        this.sequence = 0;
        this.resetHooks = [];
        this.target = null;
    }

    // A second server on another loopback port (another origin), for scripted redirects: it answers every
    // request with {"data": {}} and records what it received, secrets redacted as in the request log.
    async redirectTarget() {
        if (this.target) return this.target;
        const requests = [];
        const answer = (req, res) => {
            requests.push({ method: req.method, path: req.url, headers: safeHeaders(req.headers) });
            res.writeHead(200, { 'content-type': 'application/json' });
            res.end(JSON.stringify({ data: {} }));
        };
        const server = this.tls
            ? https.createServer({ cert: fs.readFileSync(this.tls.cert), key: fs.readFileSync(this.tls.key) }, answer)
            : http.createServer(answer);
        await new Promise((resolve, reject) => {
            server.once('error', reject);
            server.listen(0, '127.0.0.1', resolve);
        });
        server.unref();
        const origin = `${this.tls ? 'https' : 'http'}://127.0.0.1:${server.address().port}`;
        this.target = { server, requests, origin };
        return this.target;
    }

    // Records every API request: method, path below /api/v1, query, headers and body without secrets, status.
    recorder() {
        return (req, res, next) => {
            const entry = {
                seq: ++this.sequence,
                method: req.method,
                path: req.path,
                query: { ...req.query },
                headers: safeHeaders(req.headers),
                body: redact(req.body ?? null),
                status: null,
            };
            this.requests.push(entry);
            if (this.requests.length > LOG_LIMIT) this.requests.shift();
            res.on('finish', () => {
                entry.status = res.statusCode;
                entry.body = redact(req.body ?? null);
                const files = uploadedFiles(req);
                if (files.length > 0) entry.files = files;
            });
            next();
        };
    }

    // Applies the first scripted answer that matches the request's method and path, if any.
    faultInjector() {
        return async (req, res, next) => {
            const fault = this.faults.find((f) => f.method === req.method && f.path === req.path);
            if (!fault) return next();
            fault.remaining -= 1;
            if (fault.remaining <= 0) this.faults.splice(this.faults.indexOf(fault), 1);
            if (fault.delayMs > 0) await sleep(fault.delayMs);
            if (fault.status === null) return next();
            if (fault.location) res.set('Location', fault.location);
            res.status(fault.status).json(fault.body ?? { message: `رد مُعدّ للاختبار (HTTP ${fault.status}).` });
        };
    }

    reset(seed) {
        this.store.reset(seed ?? this.store.seedName);
        this.requests = [];
        this.faults = [];
        if (this.target) this.target.requests.length = 0;
        for (const hook of this.resetHooks) hook();
    }

    router() {
        const router = express.Router();
        router.use((req, res, next) => {
            next(isLoopback(req.socket.remoteAddress) ? undefined : forbidden('control API is loopback only'));
        });

        // {"seed": name?}: back to the seed (the start-up one by default); clears faults and the request log.
        router.post('/reset', (req, res) => {
            try {
                this.reset(req.body?.seed);
            } catch (error) {
                throw badRequest(error.message);
            }
            res.json({ seed: this.store.seedName });
        });

        // {"method", "path" (below /api/v1), "times" (1), "status"?, "body"?, "delayMs"?, "location"?}
        router.post('/faults', (req, res) => {
            const { method, path, times = 1, status = null, body = null, delayMs = 0, location = null } = req.body ?? {};
            if (typeof method !== 'string' || typeof path !== 'string' || !path.startsWith('/')) {
                throw badRequest('method and path are required');
            }
            if (!Number.isInteger(times) || times < 1) throw badRequest('times must be a positive integer');
            if (status !== null && !(Number.isInteger(status) && status >= 100 && status <= 599)) {
                throw badRequest('status must be an HTTP status');
            }
            if (!Number.isFinite(delayMs) || delayMs < 0) throw badRequest('delayMs must be a number of milliseconds');
            if (status === null && delayMs === 0) throw badRequest('give a status, a delay or both');
            if (location !== null && (typeof location !== 'string' || status === null)) {
                throw badRequest('location is a URL sent with a status');
            }
            this.faults.push({ method: method.toUpperCase(), path, remaining: times, status, body, delayMs, location });
            res.status(201).json({ pending: this.faults.length });
        });

        router.delete('/faults', (req, res) => {
            this.faults = [];
            res.json({ pending: 0 });
        });

        // {"userId"} or {"phone"} or {"academicId"}: the user's current access tokens stop working.
        router.post('/expire-token', (req, res) => {
            const { userId, phone, academicId } = req.body ?? {};
            const user = userId !== undefined ? this.store.users.get(userId)
                : phone !== undefined ? this.store.userByPhone(phone)
                    : this.store.userByAcademicId(academicId);
            if (!user) throw notFound('no such user');
            res.json({ userId: user.id, expired: this.store.expireAccess(user.id) });
        });

        // Optional filters ?method=GET&path=/students/me
        router.get('/requests', (req, res) => {
            const { method, path } = req.query;
            res.json(this.requests.filter((r) => (!method || r.method === String(method).toUpperCase())
                && (!path || r.path === path)));
        });

        router.delete('/requests', (req, res) => {
            this.requests = [];
            res.json([]);
        });

        // The second origin for redirects: started on first use; {"origin"}.
        router.post('/redirect-target', async (req, res) => {
            const target = await this.redirectTarget();
            res.json({ origin: target.origin });
        });

        // What the second origin received since the last reset, oldest first: method, path, headers.
        router.get('/redirect-target/requests', (req, res) => {
            res.json(this.target ? this.target.requests : []);
        });

        for (const extend of extensions) extend(router, this);
        return router;
    }
}

module.exports = { Control, isLoopback, extensions };
