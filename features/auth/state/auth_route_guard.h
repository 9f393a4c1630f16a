#pragma once

#include "core/router/route_guard.h"

#include <memory>

class AppRouter;
class AuthProvider;

// The authentication state as the router's guard: a user is signed in while the status is authenticated, with
// the role, children and supervisor flag of AuthProvider; it notifies whenever AuthProvider does.
class AuthRouteGuard : public RouteGuard {
    Q_OBJECT

public:
    explicit AuthRouteGuard(const AuthProvider& auth, QObject* parent = nullptr);

    std::optional<RouteUser> signedInUser() const override;

private:
    const AuthProvider& _auth;
};

// The application's router over the authentication state (it owns its guard).
std::unique_ptr<AppRouter> buildAppRouter(AuthProvider& auth);
