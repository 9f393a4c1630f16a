/*
 * Converts roles to their two text forms and back. The parsers try each entry of kUserRoles
 * against the forward functions, so the spellings live only in the switches. A new role needs an
 * entry in that array as well as a case in both switches.
 */
#include "features/auth/models/user_role.h"

QString wireName(UserRole role) {
    switch (role) {
    case UserRole::parent:
        return QStringLiteral("PARENT");
    case UserRole::teacher:
        return QStringLiteral("TEACHER");
    case UserRole::supervisor:
        return QStringLiteral("SUPERVISOR");
    case UserRole::student:
        return QStringLiteral("STUDENT");
    }
    // Reached only for a value outside the enumerators, such as a bad cast; it gives a null
    // string.
    return {};
}

QString storedName(UserRole role) {
    switch (role) {
    case UserRole::parent:
        return QStringLiteral("parent");
    case UserRole::teacher:
        return QStringLiteral("teacher");
    case UserRole::supervisor:
        return QStringLiteral("supervisor");
    case UserRole::student:
        return QStringLiteral("student");
    }
    return {};
}

QString homePath(UserRole role) {
    return QLatin1Char('/') + storedName(role);
}

std::optional<UserRole> userRoleFromServer(const QString& text) {
    for (const UserRole role : kUserRoles) {
        if (wireName(role) == text)
            return role;
    }
    return std::nullopt;
}

std::optional<UserRole> userRoleFromStored(const QString& text) {
    for (const UserRole role : kUserRoles) {
        if (storedName(role) == text)
            return role;
    }
    return std::nullopt;
}
