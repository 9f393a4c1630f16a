#pragma once

#include <QString>
#include <array>
#include <optional>

// The four kinds of account this client serves, in their declared order.
enum class UserRole { parent, teacher, supervisor, student };

inline constexpr std::array<UserRole, 4> kUserRoles{UserRole::parent, UserRole::teacher, UserRole::supervisor,
                                                    UserRole::student};

// Server form, used in request bodies and the server's user records: "PARENT", "TEACHER", ...
QString wireName(UserRole role);
inline QString serverName(UserRole role) {
    return wireName(role);
}
// Stored form, used in the session record and in "/register/{role}": "parent", "teacher", ...
QString storedName(UserRole role);
// The role's home page: "/parent", "/teacher", "/supervisor", "/student".
QString homePath(UserRole role);

// Exact, case-sensitive matches of the forms above; any other text is no role.
std::optional<UserRole> userRoleFromServer(const QString& text);
std::optional<UserRole> userRoleFromStored(const QString& text);
