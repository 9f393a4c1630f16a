'use strict';
// Namespace /enterprise: the workspace channel. Connected sockets join the room of their user; the server only
// emits here (`assessment:result`, `homework:graded`, `portal:message`) and ignores what clients send.

const namespaces = new WeakMap(); // store -> nsp

function registerEnterprise(nsp, store) {
    namespaces.set(store, nsp);
    nsp.on('connection', (socket) => {
        socket.join(`user:${socket.data.user.id}`);
    });
}

// Emits an event to every /enterprise socket of a user (none when the channel is not attached, as in tests of the
// routes alone).
function emitEnterprise(store, userId, event, payload) {
    namespaces.get(store)?.to(`user:${userId}`).emit(event, payload);
}

module.exports = registerEnterprise;
module.exports.emitEnterprise = emitEnterprise;
