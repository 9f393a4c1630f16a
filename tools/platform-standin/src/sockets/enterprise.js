'use strict';
// Namespace /enterprise: the workspace channel. Connected sockets are known by user; the workspace events
// are added here by the enterprise work.

module.exports = function registerEnterprise(nsp /* , store */) {
    nsp.on('connection', (socket) => {
        socket.join(`user:${socket.data.user.id}`);
    });
};
