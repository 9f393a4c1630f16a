'use strict';
// What a parent follows and buys: the programs open to a child (with the child's enrolment and pending payment),
// the child's attention violations, the course results of the parent's children, the platform's receiving
// wallets, price quotes with a referral code, the free checkout, manual payment requests, and referrals.
//
//   GET  /programs?studentChildId=            parent (paged): the programs of the child's grade, the demo
//                                             teacher's first, each with enrollmentStatus and hasPendingPayment
//   GET  /monitoring/violations/{childId}     parent: [{id, type: LESSON | EXAM, subject, createdAt}], newest first
//   GET  /course-results/mine                 parent: [{id, programTitle, studentName, assignmentsAvg, examsAvg,
//                                             finalScore, teacherNote}]
//   GET  /payments/wallet-accounts            [{id, provider, accountNumber, holderName, instructions, logoDataUrl}]
//   POST /offers/quote                        parent: {programId, studentChildId, referralCode?} -> {total,
//                                             discountAmount} as texts with two decimals
//   POST /offers/free-checkout                parent: {programId, studentChildId, referralCode}; only when the
//                                             quote is 0.00 -> the child is enrolled
//   POST /payments/manual                     parent, multipart: kind, studentChildId, walletAccountId, programId,
//                                             referenceNumber (4 to 40 of A-Z, a-z, 0-9, "-", "/", " "),
//                                             referralCode?, expectedAmount (must equal the quote), receipt (a
//                                             jpg or png picture of at most 5 MB) -> PENDING
//   GET  /payments/manual/mine                (paged, newest first) {id, status, amount, student: {name},
//                                             provider, referenceNumber, programTitle, rejectionNote}
//   GET  /referrals/me                        {referralCode, totalReferrals, creditedReferrals, totalBonusEarned,
//                                             referrals: [{id, referredName, status, bonusAmount, createdAt}]}
//   GET  /referrals/leaderboard?limit=        [{rank, parentName, referralCount, totalBonusEarned}]
//
// Control routes (with --control):
//   POST /_control/payments/{id}             {"status": APPROVED | REJECTED | PENDING | any text, "rejectionNote"?}:
//                                            decides a request; APPROVED enrols the child and issues an access code
//                                            when the child has none
//   GET  /_control/payments                  the stored requests (the receipt's name, type and size only)
const path = require('node:path');
const express = require('express');
const multer = require('multer');
const { extensions } = require('../control');
const { requireRole } = require('../auth');
const { buildCatalogue, eligible } = require('../catalogue');
const { ApiError, badRequest, conflict, notFound, sendData, sendPage } = require('../http');

const CATALOGUE = buildCatalogue();
const RECEIPT_BYTES = 5 * 1024 * 1024;
const RECEIPT_TYPES = new Set(['.jpg', '.jpeg', '.png']);
const REFERENCE = /^[A-Za-z0-9\-/ ]{4,40}$/;
const LEADERBOARD_MAX = 50;

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value.trim() : '');
const hundredths = (amount) => Math.round(Number(amount) * 100);
const amountText = (value) => (value / 100).toFixed(2);

function childOf(store, req, childId) {
    const child = store.users.get(childId);
    if (!child || child.role !== 'STUDENT' || child.parentId !== req.user.id) throw notFound('الطالب غير موجود.');
    return child;
}

// Every program a parent can buy: the teachers' programs and the fixed catalogue.
function findProgram(store, programId) {
    const taught = store.data.teachingPrograms.find((p) => p.id === programId);
    if (taught) {
        const teacher = store.users.get(taught.teacherId);
        return {
            id: taught.id, title: taught.title, subjects: taught.subjects, description: null,
            teacherName: teacher?.displayName ?? null, price: taught.price, maxStudents: taught.maxStudents,
            seatsLeft: Math.max(0, taught.maxStudents - taught.enrolledCount),
            isFull: taught.enrolledCount >= taught.maxStudents, gradeLevel: taught.gradeLevel, curriculum: 'عربي',
        };
    }
    const listed = CATALOGUE.find((p) => p.id === programId);
    if (!listed) return null;
    const { gender, ...program } = listed;
    return program;
}

function isEnrolled(store, childId, programId) {
    return (store.data.enrollments[childId] ?? []).includes(programId);
}

function hasPendingPayment(store, childId, programId) {
    return store.data.paymentRequests.some((r) => r.studentChildId === childId && r.programId === programId
        && r.status === 'PENDING');
}

function quote(store, program, code) {
    const price = hundredths(program.price);
    let percent = 0;
    if (code) {
        percent = store.data.referralDiscounts[code.toUpperCase()];
        if (percent === undefined) throw badRequest('كود الإحالة غير صالح.');
    }
    const discount = Math.round((price * percent) / 100);
    return { total: amountText(price - discount), discountAmount: amountText(discount) };
}

function enrol(store, childId, programId) {
    store.data.enrollments[childId] ??= [];
    if (!store.data.enrollments[childId].includes(programId)) store.data.enrollments[childId].push(programId);
    const taught = store.data.teachingPrograms.find((p) => p.id === programId);
    if (taught) taught.enrolledCount = Math.min(taught.maxStudents, taught.enrolledCount + 1);
}

function paymentRecord(store, request) {
    const child = store.users.get(request.studentChildId);
    return {
        id: request.id, status: request.status, amount: request.amount, student: { name: child?.displayName ?? '' },
        provider: request.provider, referenceNumber: request.referenceNumber, programTitle: request.programTitle,
        rejectionNote: request.rejectionNote,
    };
}

function receiveReceipt(req, res, next) {
    const parse = multer({
        storage: multer.memoryStorage(), defParamCharset: 'utf8',
        limits: { fileSize: RECEIPT_BYTES, files: 1, fields: 10, fieldSize: 1024 },
    }).single('receipt');
    parse(req, res, (error) => {
        if (error instanceof multer.MulterError && error.code === 'LIMIT_FILE_SIZE') {
            return next(new ApiError(413, 'صورة السند أكبر من 5 ميجابايت.'));
        }
        if (error instanceof multer.MulterError) return next(badRequest('طلب الدفع غير صالح.'));
        next(error);
    });
}

module.exports = function familyRoutes(store) {
    const router = express.Router();
    const parents = requireRole('PARENT');

    router.get('/programs', parents, (req, res) => {
        const child = childOf(store, req, text(req.query.studentChildId));
        const { gradeLevel, gender, curriculum } = child.child;
        const taught = store.data.teachingPrograms.filter((p) => p.gradeLevel === gradeLevel)
            .map((p) => findProgram(store, p.id));
        const listed = eligible(CATALOGUE, { gradeLevel, gender, curriculum }).map(({ gender: g, ...p }) => p);
        sendPage(req, res, [...taught, ...listed].map((program) => ({
            ...program,
            enrollmentStatus: isEnrolled(store, child.id, program.id) ? 'ACTIVE' : null,
            hasPendingPayment: hasPendingPayment(store, child.id, program.id),
        })));
    });

    router.get('/monitoring/violations/:childId', parents, (req, res) => {
        const child = childOf(store, req, req.params.childId);
        sendData(res, store.data.violations.filter((v) => v.studentChildId === child.id)
            .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
            .map(({ studentChildId, ...v }) => v));
    });

    router.get('/course-results/mine', parents, (req, res) => {
        sendData(res, store.data.courseResults.filter((r) => r.parentId === req.user.id)
            .map(({ parentId, ...r }) => r));
    });

    router.get('/payments/wallet-accounts', (req, res) => sendData(res, store.data.walletAccounts));

    router.post('/offers/quote', parents, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const child = childOf(store, req, body.studentChildId);
        const program = findProgram(store, body.programId);
        if (!program) throw notFound('البرنامج غير موجود.');
        if (isEnrolled(store, child.id, program.id)) throw conflict('الطالب مسجّل في هذا البرنامج.');
        sendData(res, quote(store, program, text(body.referralCode)));
    });

    router.post('/offers/free-checkout', parents, (req, res) => {
        const body = isObject(req.body) ? req.body : {};
        const child = childOf(store, req, body.studentChildId);
        const program = findProgram(store, body.programId);
        if (!program) throw notFound('البرنامج غير موجود.');
        if (isEnrolled(store, child.id, program.id)) throw conflict('الطالب مسجّل في هذا البرنامج.');
        if (quote(store, program, text(body.referralCode)).total !== '0.00') {
            throw badRequest('هذا الاشتراك ليس مجانياً، أكمل الدفع.');
        }
        enrol(store, child.id, program.id);
        sendData(res, { enrolled: true }, 201);
    });

    router.post('/payments/manual', parents, receiveReceipt, (req, res) => {
        const body = req.body ?? {};
        if (body.kind !== 'SUBSCRIPTION') throw badRequest('نوع الطلب غير معروف.');
        const child = childOf(store, req, text(body.studentChildId));
        const program = findProgram(store, text(body.programId));
        if (!program) throw notFound('البرنامج غير موجود.');
        if (isEnrolled(store, child.id, program.id)) throw conflict('الطالب مسجّل في هذا البرنامج.');
        if (hasPendingPayment(store, child.id, program.id)) throw conflict('يوجد طلب دفع قيد المراجعة لهذا البرنامج.');
        const wallet = store.data.walletAccounts.find((w) => w.id === text(body.walletAccountId));
        if (!wallet) throw badRequest('اختر المحفظة التي حوّلت إليها.');
        const reference = text(body.referenceNumber);
        if (!REFERENCE.test(reference)) throw badRequest('رقم عملية التحويل غير صالح.');
        const expected = quote(store, program, text(body.referralCode)).total;
        if (hundredths(text(body.expectedAmount)) !== hundredths(expected)) {
            throw badRequest(`المبلغ المتوقع لا يطابق سعر البرنامج (${expected} ريال).`);
        }
        const receipt = req.file;
        if (!receipt || receipt.size === 0) throw badRequest('أرفق صورة سند التحويل.');
        if (!RECEIPT_TYPES.has(path.extname(receipt.originalname ?? '').toLowerCase())) {
            throw new ApiError(415, 'سند التحويل يجب أن يكون صورة (jpg أو png).');
        }
        const request = {
            id: `pay-${store.nextNumber()}`, userId: req.user.id, studentChildId: child.id, programId: program.id,
            programTitle: program.title, amount: expected, provider: wallet.provider, walletAccountId: wallet.id,
            referenceNumber: reference, status: 'PENDING', rejectionNote: null, createdAt: new Date().toISOString(),
            receipt: { name: receipt.originalname, mime: receipt.mimetype, size: receipt.size },
        };
        store.data.paymentRequests.push(request);
        sendData(res, paymentRecord(store, request), 201);
    });

    router.get('/payments/manual/mine', (req, res) => {
        const mine = store.data.paymentRequests.filter((r) => r.userId === req.user.id)
            .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
        sendPage(req, res, mine.map((r) => paymentRecord(store, r)));
    });

    router.get('/referrals/me', (req, res) => {
        const mine = store.data.referrals.filter((r) => r.referrerId === req.user.id);
        const credited = mine.filter((r) => r.status === 'CREDITED');
        sendData(res, {
            referralCode: req.user.referralCode ?? '',
            totalReferrals: mine.length,
            creditedReferrals: credited.length,
            totalBonusEarned: amountText(credited.reduce((sum, r) => sum + hundredths(r.bonusAmount ?? 0), 0)),
            referrals: mine.map(({ referrerId, ...r }) => r),
        });
    });

    router.get('/referrals/leaderboard', (req, res) => {
        const limit = Math.min(Math.max(Number.parseInt(req.query.limit, 10) || 20, 1), LEADERBOARD_MAX);
        const counts = new Map();
        for (const r of store.data.referrals) {
            const entry = counts.get(r.referrerId) ?? { count: 0, bonus: 0 };
            entry.count += 1;
            if (r.status === 'CREDITED') entry.bonus += hundredths(r.bonusAmount ?? 0);
            counts.set(r.referrerId, entry);
        }
        const rows = [
            ...store.data.referralBoard.map((row) => ({ ...row })),
            ...[...counts].map(([userId, { count, bonus }]) => ({
                parentName: store.users.get(userId)?.displayName ?? '', referralCount: count,
                totalBonusEarned: amountText(bonus),
            })),
        ].sort((a, b) => b.referralCount - a.referralCount);
        sendData(res, rows.slice(0, limit).map((row, i) => ({ rank: i + 1, ...row })));
    });

    return router;
};

// An attention violation kept for the child's parent (the dashboard lists them).
function recordViolation(store, { user, type, subject }) {
    if (user?.role !== 'STUDENT') return;
    store.data.violations.push({
        id: `vio-${store.nextNumber()}`, studentChildId: user.id, type: type === 'EXAM' ? 'EXAM' : 'LESSON', subject,
        createdAt: new Date(store.now()).toISOString(),
    });
}

extensions.push((router, control) => {
    router.post('/payments/:id', (req, res) => {
        const { store } = control;
        const body = isObject(req.body) ? req.body : {};
        const request = store.data.paymentRequests.find((r) => r.id === req.params.id);
        if (!request) throw notFound('no such payment request');
        if (typeof body.status !== 'string' || body.status === '') throw badRequest('status must be a text');
        request.status = body.status;
        request.rejectionNote = typeof body.rejectionNote === 'string' ? body.rejectionNote : null;
        if (body.status === 'APPROVED') {
            enrol(store, request.studentChildId, request.programId);
            const child = store.users.get(request.studentChildId);
            if (child?.child && !child.child.dynamicAccessCode) child.child.dynamicAccessCode = store.newAccessCode();
        }
        res.json(paymentRecord(store, request));
    });
    router.get('/payments', (req, res) => res.json(control.store.data.paymentRequests));
});

module.exports.recordViolation = recordViolation;
