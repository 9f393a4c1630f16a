#pragma once

#include <QLoggingCategory>

// The application's logging categories, one per area. A failure is logged once, where it is decided, with what
// identifies it (method, path, status, kind); never a token, a password, a one-time code or a request body.
//
//   quorvane.http      REST calls that failed (and redirects refused), a network stack that cannot be loaded
//   quorvane.auth      token renewal, the end of a session, sign-in state
//   quorvane.keychain  the secure storage channel
//   quorvane.socket    the Socket.IO client and the classroom channel
//   quorvane.router    navigation
//   quorvane.classroom the live class: joins, refusals, dropped events, media fallbacks
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)
Q_DECLARE_LOGGING_CATEGORY(lcSocket)
Q_DECLARE_LOGGING_CATEGORY(lcRouter)
Q_DECLARE_LOGGING_CATEGORY(lcClassroom)
