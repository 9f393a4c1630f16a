#pragma once

#include "features/auth/models/user_role.h"

#include <QString>

// The outcome of every successful sign-in call.
struct AuthResult {
    QString id;
    QString displayName;
    UserRole role = UserRole::parent;
    QString accessToken;
    QString refreshToken;
    bool isSupervisor = false;
    bool hasChildren = true;
};
