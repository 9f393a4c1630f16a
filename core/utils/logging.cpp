#include "core/utils/logging.h"

// Debug lines are off unless enabled (QT_LOGGING_RULES="quorvane.*.debug=true"); warnings are on.
Q_LOGGING_CATEGORY(lcHttp, "quorvane.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "quorvane.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKeychain, "quorvane.keychain", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSocket, "quorvane.socket", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRouter, "quorvane.router", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClassroom, "quorvane.classroom", QtInfoMsg)
