'use strict';
// What every route shares: the response envelope, error bodies, paging and uploads.
const multer = require('multer');

// A refusal that reaches the client as {"message": text or list of texts} with the given status.
class ApiError extends Error {
    constructor(status, message) {
        super(Array.isArray(message) ? message.join('، ') : message);
        this.status = status;
        this.body = { message };
    }
}

const badRequest = (message) => new ApiError(400, message);
const unauthorized = (message) => new ApiError(401, message);
const forbidden = (message) => new ApiError(403, message);
const notFound = (message) => new ApiError(404, message);
const conflict = (message) => new ApiError(409, message);

function sendData(res, data, status = 200) {
    res.status(status).json({ data });
}

// The paths the client reads page by page ("page" from 1, "pageSize").
const PAGED_PATHS = new Set([
    '/notifications', '/payments/manual/mine', '/wallet/payouts/mine', '/students/me', '/teachers',
    '/sessions/mine', '/assignments/mine', '/assignments/available', '/assignments/parent-results',
    '/assessments/sessions', '/assessments/results', '/programs', '/programs/teaching', '/academics/cohorts',
    '/supervisor/students',
]);
const DEFAULT_PAGE_SIZE = 20;
const MAX_PAGE_SIZE = 100;

function positiveInt(value, fallback) {
    const n = Number.parseInt(value, 10);
    return Number.isInteger(n) && n > 0 ? n : fallback;
}

// Answers one page of `items` as the list in "data".
function sendPage(req, res, items) {
    const page = positiveInt(req.query.page, 1);
    const pageSize = Math.min(positiveInt(req.query.pageSize, DEFAULT_PAGE_SIZE), MAX_PAGE_SIZE);
    sendData(res, items.slice((page - 1) * pageSize, page * pageSize));
}

// Multipart bodies (fields and files) kept in memory; routes that take files use upload.single/array/fields.
const upload = multer({ storage: multer.memoryStorage(), limits: { fileSize: 50 * 1024 * 1024 } });

// Body fields a route requires to be non-empty texts; refuses with the list of what is missing.
function requireTexts(body, labels) {
    const missing = Object.entries(labels)
        .filter(([key]) => typeof body?.[key] !== 'string' || body[key].trim() === '')
        .map(([, label]) => label);
    if (missing.length > 0) throw badRequest(missing);
}

module.exports = {
    ApiError, badRequest, unauthorized, forbidden, notFound, conflict,
    sendData, sendPage, PAGED_PATHS, upload, requireTexts,
};
