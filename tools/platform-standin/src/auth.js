'use strict';
// Bearer-token checks and the sign-in answer shared by every way of signing in.
const { unauthorized, forbidden } = require('./http');

// Paths the client calls without a token.
const EXEMPT_PREFIXES = ['/auth/otp/', '/auth/student/password/'];
const EXEMPT_PATHS = new Set(['/auth/password/login', '/auth/password/reset', '/auth/refresh', '/auth/access-code']);
// Read before sign-in too (start page, announcement strip): a token is checked only when one is sent.
const PUBLIC_PATHS = [/^\/sdui\/[^/]+$/, /^\/sdui\/app_branding\/version$/, /^\/platform\/settings$/];

const isExempt = (path) => EXEMPT_PATHS.has(path) || EXEMPT_PREFIXES.some((p) => path.startsWith(p));
const isPublic = (path) => PUBLIC_PATHS.some((p) => p.test(path));

const SESSION_ENDED = 'انتهت صلاحية جلسة الدخول. سجّل الدخول مجدداً.';

function bearer(req) {
    const match = /^Bearer (.+)$/.exec(req.get('authorization') ?? '');
    return match ? match[1] : null;
}

// Sets req.user and req.session for a valid access token; answers 401 where a token is required.
function authenticate(store) {
    return (req, res, next) => {
        if (isExempt(req.path)) return next();
        const token = bearer(req);
        if (token === null && isPublic(req.path)) return next();
        const session = token === null ? null : store.sessionForAccess(token);
        const user = session ? store.users.get(session.userId) : null;
        if (!user) return next(unauthorized(SESSION_ENDED));
        req.session = session;
        req.user = user;
        next();
    };
}

function requireRole(...roles) {
    return (req, res, next) => {
        if (!roles.includes(req.user?.role)) return next(forbidden('لا تملك صلاحية الوصول إلى هذه الخدمة.'));
        next();
    };
}

function userRecord(user) {
    return {
        id: user.id,
        displayName: user.displayName,
        role: user.role,
        isSupervisor: user.isSupervisor === true,
        phone: user.phone ?? null,
        academicId: user.academicId ?? null,
    };
}

// Starts a session for the user and returns the "data" of a successful sign-in.
function signIn(store, user, { isNewUser = false } = {}) {
    const session = store.startSession(user);
    return {
        user: userRecord(user),
        tokens: { accessToken: session.accessToken, refreshToken: session.refreshToken },
        hasChildren: user.role === 'PARENT' ? store.childrenOf(user.id).length > 0 : true,
        isNewUser,
    };
}

module.exports = { authenticate, requireRole, signIn, userRecord, isExempt, bearer, SESSION_ENDED };
