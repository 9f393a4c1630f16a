'use strict';
// Sign-in, registration, passwords, student access codes, token renewal and sign-out.
const express = require('express');
const { badRequest, unauthorized, notFound, conflict, sendData } = require('../http');
const { signIn } = require('../auth');
const { normalizePhone } = require('../store');

const MIN_PASSWORD_LENGTH = 10;
const PURPOSES = new Set(['LOGIN', 'REGISTER']);
const REGISTRABLE_ROLES = new Set(['PARENT', 'TEACHER']);

const MSG = {
    invalidPhone: 'رقم الهاتف غير صحيح. أدخل رقماً يمنياً مثل 77xxxxxxx.',
    noAccount: 'لا يوجد حساب مسجل بهذا الرقم. أنشئ حساباً جديداً أولاً.',
    accountExists: 'هذا الرقم مسجل مسبقاً. استخدم تسجيل الدخول بدلاً من إنشاء حساب جديد.',
    badPurpose: 'الغرض من رمز التحقق غير معروف.',
    wrongCode: 'رمز التحقق غير صحيح.',
    codeExpired: 'انتهت صلاحية رمز التحقق أو لم يُطلب بعد. اطلب رمزاً جديداً.',
    wrongPassword: 'رقم الهاتف أو كلمة المرور غير صحيحة.',
    noPassword: 'لم تُنشأ كلمة مرور لهذا الحساب بعد. ادخل برمز واتساب عبر «نسيت كلمة المرور».',
    shortPassword: 'كلمة المرور يجب أن تتكون من 10 أحرف على الأقل.',
    badRole: 'لا يمكن إنشاء حساب من هذا النوع من التطبيق.',
    badReferral: 'كود الإحالة غير صحيح.',
    studentWrong: 'الرقم الأكاديمي أو كلمة المرور غير صحيحة.',
    studentInactive: 'لم يُفعّل حساب الطالب بعد. فعّله أولاً برمز ولي الأمر.',
    parentCodeInvalid: 'رمز ولي الأمر غير صالح.',
    accessCodeInvalid: 'رمز الدخول غير صالح أو منتهي الصلاحية.',
    refreshRefused: 'انتهت جلسة الدخول. سجّل الدخول مجدداً.',
};

function phoneOf(body) {
    const phone = normalizePhone(body?.phone);
    if (!phone) throw badRequest(MSG.invalidPhone);
    return phone;
}

function purposeOf(body) {
    if (!PURPOSES.has(body?.purpose)) throw badRequest(MSG.badPurpose);
    return body.purpose;
}

function passwordOf(body) {
    const password = body?.password;
    if (typeof password !== 'string' || password.length < MIN_PASSWORD_LENGTH) throw badRequest(MSG.shortPassword);
    return password;
}

module.exports = function authRoutes(store) {
    const router = express.Router();

    // Checks and uses up the live code of the phone for the purpose.
    function useOtp(phone, purpose, code) {
        const otp = store.liveOtp(phone, purpose);
        if (!otp) throw badRequest(MSG.codeExpired);
        if (String(code ?? '').trim() !== otp.code) throw badRequest(MSG.wrongCode);
        store.consumeOtp(phone, purpose);
    }

    function register(phone, body) {
        const role = body.role ?? 'PARENT';
        if (!REGISTRABLE_ROLES.has(role)) throw badRequest(MSG.badRole);
        let referredBy = null;
        if (typeof body.referralCode === 'string' && body.referralCode.trim() !== '') {
            const code = body.referralCode.trim().toUpperCase();
            referredBy = [...store.users.values()].find((u) => u.referralCode === code);
            if (!referredBy) throw badRequest(MSG.badReferral);
        }
        return store.addUser({
            id: `u-${store.nextNumber()}`,
            role,
            displayName: role === 'TEACHER' ? 'مدرس جديد' : 'ولي أمر جديد',
            phone,
            password: null,
            consentVersion: null,
            isSupervisor: false,
            approvalStatus: role === 'TEACHER' ? 'PENDING' : undefined,
            referredBy: referredBy?.id ?? null,
            onboardingSource: typeof body.onboardingSource === 'string' ? body.onboardingSource : null,
        });
    }

    router.post('/auth/otp/send', (req, res) => {
        const phone = phoneOf(req.body);
        const purpose = purposeOf(req.body);
        const user = store.userByPhone(phone);
        if (purpose === 'LOGIN' && !user) throw notFound(MSG.noAccount);
        if (purpose === 'REGISTER' && user) throw conflict(MSG.accountExists);
        const live = store.liveOtp(phone, purpose);
        const otp = live ?? store.issueOtp(phone, purpose);
        const expiresInSeconds = Math.max(0, Math.ceil((otp.expiresAt - store.now()) / 1000));
        sendData(res, { alreadyActive: live !== null, expiresInSeconds, expiresInMinutes: Math.ceil(expiresInSeconds / 60) });
    });

    router.post('/auth/otp/verify', (req, res) => {
        const phone = phoneOf(req.body);
        const purpose = purposeOf(req.body);
        const existing = store.userByPhone(phone);
        if (purpose === 'LOGIN' && !existing) throw notFound(MSG.noAccount);
        if (purpose === 'REGISTER' && existing) throw conflict(MSG.accountExists);
        if (purpose === 'REGISTER' && req.body.role !== undefined && !REGISTRABLE_ROLES.has(req.body.role)) {
            throw badRequest(MSG.badRole);
        }
        useOtp(phone, purpose, req.body.code);
        const user = existing ?? register(phone, req.body);
        sendData(res, signIn(store, user, { isNewUser: !existing }));
    });

    router.post('/auth/password/login', (req, res) => {
        const phone = phoneOf(req.body);
        const user = store.userByPhone(phone);
        if (!user) throw notFound(MSG.noAccount);
        if (!user.password) throw badRequest(MSG.noPassword);
        if (req.body.password !== user.password) throw unauthorized(MSG.wrongPassword);
        sendData(res, signIn(store, user));
    });

    // A new password ends every other session of the account and answers with a fresh one.
    router.post('/auth/password', (req, res) => {
        req.user.password = passwordOf(req.body);
        store.endUserSessions(req.user.id);
        sendData(res, signIn(store, req.user));
    });

    router.post('/auth/password/reset', (req, res) => {
        const phone = phoneOf(req.body);
        const user = store.userByPhone(phone);
        if (!user) throw notFound(MSG.noAccount);
        const password = passwordOf(req.body);
        useOtp(phone, 'LOGIN', req.body.code);
        user.password = password;
        store.endUserSessions(user.id);
        sendData(res, signIn(store, user));
    });

    router.get('/auth/password/status', (req, res) => {
        sendData(res, { configured: Boolean(req.user.password), supported: true });
    });

    router.post('/auth/student/password/login', (req, res) => {
        const student = store.userByAcademicId(req.body?.academicId);
        if (!student || student.role !== 'STUDENT') throw unauthorized(MSG.studentWrong);
        if (!student.password) throw badRequest(MSG.studentInactive);
        if (req.body.password !== student.password) throw unauthorized(MSG.studentWrong);
        sendData(res, signIn(store, student));
    });

    // The code is the access code the parent sees for the child.
    router.post('/auth/student/password/reset', (req, res) => {
        const student = store.studentByAccessCode(req.body?.code);
        if (!student) throw badRequest(MSG.parentCodeInvalid);
        student.password = passwordOf(req.body);
        store.endUserSessions(student.id);
        sendData(res, signIn(store, student));
    });

    router.post('/auth/access-code', (req, res) => {
        const student = store.studentByAccessCode(req.body?.code);
        if (!student) throw notFound(MSG.accessCodeInvalid);
        sendData(res, signIn(store, student));
    });

    router.post('/auth/refresh', (req, res) => {
        const token = req.body?.refreshToken;
        const session = typeof token === 'string' ? store.rotate(token) : null;
        if (!session) throw unauthorized(MSG.refreshRefused);
        sendData(res, { accessToken: session.accessToken, refreshToken: session.refreshToken });
    });

    router.post('/auth/logout', (req, res) => {
        store.endSession(req.session);
        sendData(res, {});
    });

    return router;
};
