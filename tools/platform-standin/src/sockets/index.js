'use strict';
// The Socket.IO server on the same origin as the API: WebSocket transport only, every namespace behind the
// access token in the handshake's auth payload ({"token": ...}).
const { Server } = require('socket.io');
const registerSessions = require('./sessions');
const registerEnterprise = require('./enterprise');
require('./hostile');

function tokenGuard(store) {
    return (socket, next) => {
        const token = socket.handshake.auth?.token;
        const session = typeof token === 'string' ? store.sessionForAccess(token) : null;
        const user = session ? store.users.get(session.userId) : null;
        if (!user) {
            const error = new Error('unauthorized');
            error.data = { message: 'انتهت صلاحية جلسة الدخول. سجّل الدخول مجدداً.' };
            return next(error);
        }
        socket.data.user = user;
        socket.data.sessionId = session.id;
        next();
    };
}

const NAMESPACES = { '/sessions': registerSessions, '/enterprise': registerEnterprise };

function attachSockets(httpServer, store) {
    const io = new Server(httpServer, { transports: ['websocket'], serveClient: false });
    const guard = tokenGuard(store);
    io.of('/').use(guard);
    for (const [name, register] of Object.entries(NAMESPACES)) {
        const nsp = io.of(name);
        nsp.use(guard);
        register(nsp, store);
    }
    return io;
}

// Drops every connection, e.g. after a reset made all tokens unknown.
function disconnectAll(io) {
    for (const name of ['/', ...Object.keys(NAMESPACES)]) io.of(name).disconnectSockets(true);
}

module.exports = { attachSockets, disconnectAll };
