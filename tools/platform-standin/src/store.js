'use strict';
// All server state, in memory: accounts, sign-in sessions, one-time codes and the seeded documents.
const crypto = require('node:crypto');
const { SEEDS } = require('./seed');

const PHONE_PATTERN = /^(?:77|73|71|70|78)\d{7}$/;

// "+967 77-100-0001", "00967771000001", "0771000001" and "771000001" are the same number.
function normalizePhone(text) {
    const digits = String(text ?? '').replace(/[\s-]/g, '').replace(/^(?:\+967|00967|0)/, '');
    return PHONE_PATTERN.test(digits) ? digits : null;
}

const newToken = () => crypto.randomBytes(24).toString('base64url');

class Store {
    constructor({ seed = 'demo', accessTtlSeconds, otpCode, otpTtlSeconds, now = Date.now }) {
        this.accessTtlMs = accessTtlSeconds * 1000;
        this.otpCode = otpCode;
        this.otpTtlMs = otpTtlSeconds * 1000;
        this.now = now;
        this.reset(seed);
    }

    reset(seedName) {
        const seed = SEEDS[seedName];
        if (!seed) throw new Error(`unknown seed "${seedName}" (known: ${Object.keys(SEEDS).join(', ')})`);
        this.seedName = seedName;
        this.data = seed();
        this.users = new Map(this.data.users.map((u) => [u.id, u]));
        this.sessions = new Map(); // session id -> { id, userId, accessToken, accessExpiresAt, refreshToken }
        this.byAccess = new Map();
        this.byRefresh = new Map();
        this.otps = new Map(); // "phone|purpose" -> { code, expiresAt }
        this.sequence = 0;
    }

    // Ids and codes come from one counter, so a run replays the same values.
    nextNumber() {
        this.sequence += 1;
        return this.sequence;
    }

    // --- accounts

    userByPhone(phone) {
        return [...this.users.values()].find((u) => u.phone && u.phone === phone) ?? null;
    }

    userByAcademicId(academicId) {
        const wanted = String(academicId ?? '').trim().toUpperCase();
        return [...this.users.values()].find((u) => u.academicId === wanted) ?? null;
    }

    studentByAccessCode(code) {
        const wanted = String(code ?? '').trim();
        if (wanted === '') return null;
        return [...this.users.values()].find((u) => u.child?.dynamicAccessCode === wanted) ?? null;
    }

    childrenOf(parentId) {
        return [...this.users.values()].filter((u) => u.role === 'STUDENT' && u.parentId === parentId);
    }

    addUser(user) {
        this.users.set(user.id, user);
        return user;
    }

    newAccessCode() {
        const taken = new Set([...this.users.values()].map((u) => u.child?.dynamicAccessCode).filter(Boolean));
        for (;;) {
            const code = String(100000 + ((this.nextNumber() * 7919 + 12345) % 900000));
            if (!taken.has(code)) return code;
        }
    }

    newAcademicId() {
        for (;;) {
            const id = `QRV-${String(200000 + this.nextNumber())}`;
            if (!this.userByAcademicId(id)) return id;
        }
    }

    // --- sessions

    startSession(user) {
        const session = { id: crypto.randomUUID(), userId: user.id };
        this.sessions.set(session.id, session);
        this._issue(session);
        return session;
    }

    _issue(session) {
        if (session.accessToken) this.byAccess.delete(session.accessToken);
        if (session.refreshToken) this.byRefresh.delete(session.refreshToken);
        session.accessToken = newToken();
        session.refreshToken = newToken();
        session.accessExpiresAt = this.now() + this.accessTtlMs;
        this.byAccess.set(session.accessToken, session);
        this.byRefresh.set(session.refreshToken, session);
    }

    // The live session of an access token, or null when it is unknown, ended or expired.
    sessionForAccess(token) {
        const session = this.byAccess.get(token);
        if (!session || session.accessExpiresAt <= this.now()) return null;
        return session;
    }

    // Swaps a refresh token for a new pair; the old refresh token stops working. Null when unknown.
    rotate(refreshToken) {
        const session = this.byRefresh.get(refreshToken);
        if (!session) return null;
        this._issue(session);
        return session;
    }

    endSession(session) {
        this.byAccess.delete(session.accessToken);
        this.byRefresh.delete(session.refreshToken);
        this.sessions.delete(session.id);
    }

    endUserSessions(userId) {
        for (const session of [...this.sessions.values()]) {
            if (session.userId === userId) this.endSession(session);
        }
    }

    // Makes every current access token of the user expired; their refresh tokens keep working.
    expireAccess(userId) {
        let count = 0;
        for (const session of this.sessions.values()) {
            if (session.userId === userId && session.accessExpiresAt > this.now()) {
                session.accessExpiresAt = this.now();
                count += 1;
            }
        }
        return count;
    }

    // --- one-time codes

    liveOtp(phone, purpose) {
        const otp = this.otps.get(`${phone}|${purpose}`);
        return otp && otp.expiresAt > this.now() ? otp : null;
    }

    issueOtp(phone, purpose) {
        const otp = { code: this.otpCode, expiresAt: this.now() + this.otpTtlMs };
        this.otps.set(`${phone}|${purpose}`, otp);
        return otp;
    }

    consumeOtp(phone, purpose) {
        this.otps.delete(`${phone}|${purpose}`);
    }
}

module.exports = { Store, normalizePhone };
