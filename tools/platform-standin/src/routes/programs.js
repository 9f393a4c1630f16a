'use strict';
// The programs on offer for a child's grade, gender and curriculum (shown while a parent sets up a child).
const express = require('express');
const { badRequest, sendPage } = require('../http');
const { requireRole } = require('../auth');
const { buildCatalogue, eligible } = require('../catalogue');

const CATALOGUE = buildCatalogue();

function optionalText(query, key) {
    const value = query[key];
    if (value === undefined) return null;
    if (typeof value !== 'string') throw badRequest(`المعيار ${key} غير صالح.`);
    return value;
}

// What a program looks like on the wire; gender is how the catalogue filters, not part of the record.
function programRecord({ gender, ...program }) {
    return program;
}

module.exports = function programRoutes() {
    const router = express.Router();

    router.get('/programs/eligible', requireRole('PARENT'), (req, res) => {
        const criteria = {
            gradeLevel: optionalText(req.query, 'gradeLevel'),
            gender: optionalText(req.query, 'gender'),
            curriculum: optionalText(req.query, 'curriculum'),
        };
        sendPage(req, res, eligible(CATALOGUE, criteria).map(programRecord));
    });

    return router;
};
