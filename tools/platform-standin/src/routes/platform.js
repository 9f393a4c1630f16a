'use strict';
// Start-up documents and the gates: branding, server-driven screen settings, the announcement and the terms.
const express = require('express');
const { badRequest, conflict, notFound, sendData } = require('../http');

module.exports = function platformRoutes(store) {
    const router = express.Router();

    router.get('/sdui/app_branding/version', (req, res) => {
        sendData(res, { version: store.data.branding.version });
    });

    router.get('/sdui/:key', (req, res) => {
        const doc = req.params.key === 'app_branding' ? store.data.branding : store.data.sdui[req.params.key];
        if (!doc) throw notFound('إعدادات الشاشة غير موجودة.');
        sendData(res, { version: doc.version, payload: doc.payload });
    });

    router.get('/platform/settings', (req, res) => {
        sendData(res, { announcement: store.data.settings.announcement });
    });

    router.get('/legal', (req, res) => {
        const { version, text } = store.data.legal;
        sendData(res, { version, text, accepted: req.user.consentVersion === version });
    });

    router.post('/legal/consent', (req, res) => {
        if (req.body?.accepted !== true) throw badRequest('يجب الموافقة على الشروط للمتابعة.');
        if (req.body.version !== store.data.legal.version) {
            throw conflict('تغيّرت نسخة الشروط. أعد تحميلها ثم وافق عليها.');
        }
        req.user.consentVersion = store.data.legal.version;
        sendData(res, { version: store.data.legal.version, accepted: true });
    });

    return router;
};
