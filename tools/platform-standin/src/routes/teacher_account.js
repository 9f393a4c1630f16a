'use strict';
// A teacher's account: the profile and identity check that precede approval, and payouts of the balance to a
// mobile wallet.
//
//   PATCH /teachers/me                      teacher: {subjects: [text], curriculum, bio}
//   GET   /teachers/kyc/status              teacher: {status: NOT_SUBMITTED | PENDING | APPROVED | REJECTED,
//                                           reviewNote, submittedAt}
//   POST  /teachers/kyc                     teacher, multipart: yearsOfExperience (0..60), currentSchool?, one part
//                                           each of nationalIdFront, nationalIdBack, selfieWithId (jpg, jpeg, png),
//                                           degree, schoolLetter (also pdf); at most 8 MiB each -> PENDING
//   GET   /wallet/payouts/mine              teacher (paged, newest first): {id, amount (text), status,
//                                           walletProvider, walletNumber, decisionNote, hasReceipt, requestedAt}
//   POST  /wallet/payouts/request           teacher: {amount >= 1000 and <= the withdrawable balance,
//                                           walletProvider, walletNumber, destinationNote?}; the amount is held
//   GET   /wallet/payouts/{id}/receipt      teacher: the receipt's bytes (no envelope)
//
// Control routes (with --control):
//   POST /_control/teachers/kyc             {"phone" | "userId", "status", "reviewNote"?}: moves the review on;
//                                           APPROVED also approves the account, anything else withdraws approval
//   GET  /_control/teachers/kyc             ?phone= | userId=: the stored request without bytes
//   POST /_control/wallet/payouts/{id}      {"status", "decisionNote"?, "receipt"?: "png" | "pdf" | null}: decides a
//                                           payout (REJECTED gives the held amount back)
const path = require('node:path');
const express = require('express');
const multer = require('multer');
const { extensions } = require('../control');
const { requireRole } = require('../auth');
const { ApiError, badRequest, notFound, sendData, sendPage } = require('../http');
const { makePdf, receiptPng } = require('../demo_files');

const KYC_FILE_BYTES = 8 * 1024 * 1024;
const PICTURES = new Set(['.jpg', '.jpeg', '.png']);
const PICTURES_OR_PDF = new Set([...PICTURES, '.pdf']);
const KYC_DOCUMENTS = [
    ['nationalIdFront', 'الهوية - الوجه الأمامي', PICTURES],
    ['nationalIdBack', 'الهوية - الوجه الخلفي', PICTURES],
    ['selfieWithId', 'صورة شخصية وأنت تحمل الهوية', PICTURES],
    ['degree', 'الشهادة الجامعية', PICTURES_OR_PDF],
    ['schoolLetter', 'خطاب جهة العمل / المدرسة', PICTURES_OR_PDF],
];
const KYC_STATES = new Set(['NOT_SUBMITTED', 'PENDING', 'APPROVED', 'REJECTED']);
const PAYOUT_STATES = new Set(['PENDING', 'APPROVED', 'REJECTED', 'PAID']);
const MIN_PAYOUT = 1000;
const WALLET_NUMBER = /^[0-9+\- ]{6,30}$/;

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value.trim() : '');
const cents = (amount) => Math.round(Number(amount) * 100);
const amountText = (hundredths) => (hundredths / 100).toFixed(2);

function kycOf(store, userId) {
    store.data.kyc[userId] ??= { status: 'NOT_SUBMITTED', reviewNote: null, submittedAt: null };
    return store.data.kyc[userId];
}

function profileOf(store, userId) {
    store.data.teacherProfiles[userId] ??= {};
    return store.data.teacherProfiles[userId];
}

function receiveKyc(req, res, next) {
    const parse = multer({
        storage: multer.memoryStorage(), defParamCharset: 'utf8',
        limits: { fileSize: KYC_FILE_BYTES, files: KYC_DOCUMENTS.length, fields: 4, fieldSize: 4096 },
    }).fields(KYC_DOCUMENTS.map(([name]) => ({ name, maxCount: 1 })));
    parse(req, res, (error) => {
        if (error instanceof multer.MulterError && error.code === 'LIMIT_FILE_SIZE') {
            return next(new ApiError(413, 'الملف أكبر من 8 ميغابايت.'));
        }
        if (error instanceof multer.MulterError) return next(badRequest('طلب التوثيق غير صالح.'));
        next(error);
    });
}

function payoutRecord(payout) {
    return {
        id: payout.id, amount: payout.amount, status: payout.status, walletProvider: payout.walletProvider,
        walletNumber: payout.walletNumber, decisionNote: payout.decisionNote, hasReceipt: payout.receipt !== null,
        requestedAt: payout.requestedAt,
    };
}

module.exports = function teacherAccountRoutes(store) {
    const router = express.Router();
    const teachers = requireRole('TEACHER');

    router.patch('/teachers/me', teachers, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const subjects = Array.isArray(body.subjects) ? body.subjects.map(text).filter((s) => s !== '') : [];
        if (subjects.length === 0 || subjects.length > 20) throw badRequest('أدخل مادة واحدة على الأقل.');
        if (body.curriculum !== 'عربي' && body.curriculum !== 'إنجليزي') throw badRequest('المنهج غير معروف.');
        const bio = text(body.bio);
        if (bio.length > 1000) throw badRequest('النبذة أطول من 1000 حرف.');
        Object.assign(profileOf(store, req.user.id), { subjects, curriculum: body.curriculum, bio });
        sendData(res, { subjects, curriculum: body.curriculum, bio });
    });

    router.get('/teachers/kyc/status', teachers, (req, res) => {
        const { status, reviewNote, submittedAt } = kycOf(store, req.user.id);
        sendData(res, { status, reviewNote, submittedAt });
    });

    router.post('/teachers/kyc', teachers, receiveKyc, (req, res) => {
        const kyc = kycOf(store, req.user.id);
        if (kyc.status === 'PENDING') throw new ApiError(409, 'طلبك قيد المراجعة بالفعل.');
        if (kyc.status === 'APPROVED') throw new ApiError(409, 'حسابك معتمد بالفعل.');
        const years = text(req.body?.yearsOfExperience);
        if (!/^\d{1,2}$/.test(years) || Number(years) > 60) throw badRequest('أدخل سنوات خبرة صحيحة.');
        const documents = {};
        for (const [name, label, types] of KYC_DOCUMENTS) {
            const file = req.files?.[name]?.[0];
            if (!file) throw badRequest(`أرفق: ${label}`);
            if (!types.has(path.extname(file.originalname ?? '').toLowerCase())) {
                throw new ApiError(415, `نوع الملف غير مقبول: ${label}`);
            }
            documents[name] = { name: file.originalname, size: file.size };
        }
        Object.assign(kyc, {
            status: 'PENDING', reviewNote: null, submittedAt: new Date().toISOString(), yearsOfExperience: Number(years),
            currentSchool: text(req.body?.currentSchool) || null, documents,
        });
        sendData(res, { status: kyc.status }, 201);
    });

    router.get('/wallet/payouts/mine', teachers, (req, res) => {
        const mine = store.data.payouts.filter((p) => p.teacherId === req.user.id)
            .sort((a, b) => b.requestedAt.localeCompare(a.requestedAt));
        sendPage(req, res, mine.map(payoutRecord));
    });

    router.post('/wallet/payouts/request', teachers, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        if (typeof body.amount !== 'number' || !Number.isFinite(body.amount) || body.amount < MIN_PAYOUT) {
            throw badRequest(`أقل مبلغ للسحب ${MIN_PAYOUT} ريال.`);
        }
        const provider = text(body.walletProvider);
        if (provider === '' || provider.length > 60) throw badRequest('اكتب اسم المحفظة.');
        const number = text(body.walletNumber);
        if (!WALLET_NUMBER.test(number)) throw badRequest('رقم المحفظة غير صحيح.');
        const profile = profileOf(store, req.user.id);
        const balance = cents(profile.withdrawableBalance ?? 0);
        const amount = cents(body.amount);
        if (amount > balance) throw badRequest('المبلغ أكبر من الرصيد المتاح للسحب.');
        profile.withdrawableBalance = (balance - amount) / 100;
        const note = text(body.destinationNote);
        const payout = {
            id: `po-${store.nextNumber()}`, teacherId: req.user.id, amount: amountText(amount), status: 'PENDING',
            walletProvider: provider, walletNumber: number, destinationNote: note ? note.slice(0, 500) : null,
            decisionNote: null, receipt: null, requestedAt: new Date().toISOString(),
        };
        store.data.payouts.push(payout);
        sendData(res, payoutRecord(payout), 201);
    });

    router.get('/wallet/payouts/:id/receipt', teachers, (req, res) => {
        const payout = store.data.payouts.find((p) => p.id === req.params.id && p.teacherId === req.user.id);
        if (!payout || !payout.receipt) throw notFound('لا يوجد إيصال لهذا الطلب.');
        res.status(200).type(payout.receipt.mime).send(payout.receipt.bytes);
    });

    return router;
};

function teacherFor(store, body) {
    const user = typeof body.userId === 'string' ? store.users.get(body.userId)
        : [...store.users.values()].find((u) => u.phone === body.phone);
    if (!user || user.role !== 'TEACHER') throw notFound('no such teacher');
    return user;
}

extensions.push((router, control) => {
    router.post('/teachers/kyc', (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const { store } = control;
        const user = teacherFor(store, body);
        if (!KYC_STATES.has(body.status)) throw badRequest(`status must be one of ${[...KYC_STATES].join(', ')}`);
        const kyc = kycOf(store, user.id);
        kyc.status = body.status;
        kyc.reviewNote = typeof body.reviewNote === 'string' ? body.reviewNote : null;
        user.approvalStatus = body.status === 'APPROVED' ? 'APPROVED' : 'PENDING';
        res.json({ userId: user.id, status: kyc.status, reviewNote: kyc.reviewNote });
    });
    router.get('/teachers/kyc', (req, res) => {
        const user = teacherFor(control.store, req.query);
        res.json(kycOf(control.store, user.id));
    });
    router.post('/wallet/payouts/:id', (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const payout = control.store.data.payouts.find((p) => p.id === req.params.id);
        if (!payout) throw notFound('no such payout');
        if (!PAYOUT_STATES.has(body.status)) throw badRequest(`status must be one of ${[...PAYOUT_STATES].join(', ')}`);
        if (body.status === 'REJECTED' && payout.status !== 'REJECTED') {
            const profile = profileOf(control.store, payout.teacherId);
            profile.withdrawableBalance = (cents(profile.withdrawableBalance ?? 0) + cents(payout.amount)) / 100;
        }
        payout.status = body.status;
        if (body.decisionNote !== undefined) payout.decisionNote = body.decisionNote;
        if (body.receipt === 'png') payout.receipt = { mime: 'image/png', bytes: receiptPng() };
        else if (body.receipt === 'pdf') payout.receipt = { mime: 'application/pdf', bytes: makePdf([['Receipt']]) };
        else if (body.receipt === null) payout.receipt = null;
        res.json(payoutRecord(payout));
    });
});
