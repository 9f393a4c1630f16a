'use strict';
// Namespace /sessions: the classroom channel. Connected sockets are known by user; the classroom events
// (session:join, board:*, speaker:*, hand:*, media:state) are added here by the live classroom work.

module.exports = function registerSessions(nsp /* , store */) {
    nsp.on('connection', (socket) => {
        socket.join(`user:${socket.data.user.id}`);
    });
};
