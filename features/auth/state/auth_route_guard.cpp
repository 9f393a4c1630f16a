/*
 * Presents the live authentication state to the router as its user, reading it again on each query
 * and keeping no copy.
 */
#include "features/auth/state/auth_route_guard.h"

#include "core/router/app_router.h"
#include "features/auth/models/user_role.h"
#include "features/auth/state/auth_provider.h"

AuthRouteGuard::AuthRouteGuard(const AuthProvider& auth, QObject* parent)
    : RouteGuard(parent)
    , _auth(auth) {
    connect(&auth, &AuthProvider::changed, this, &RouteGuard::changed);
}

std::optional<RouteUser> AuthRouteGuard::signedInUser() const {
    if (_auth.status() != AuthStatus::authenticated)
        return std::nullopt;
    RouteUser user;
    // A signed-in account may have no role; the two flags below are still filled in.
    if (const auto role = _auth.role()) {
        user.role = storedName(*role);
        user.homePath = homePath(*role);
    }
    user.hasChildren = _auth.hasChildren();
    user.isSupervisor = _auth.isSupervisor();
    return user;
}

std::unique_ptr<AppRouter> buildAppRouter(AuthProvider& auth) {
    // Created first because the router takes it by reference, and without a parent until that
    // router exists to own it.
    auto* guard = new AuthRouteGuard(auth);
    auto router = std::make_unique<AppRouter>(*guard);
    // Deleted with the router, after it.
    guard->setParent(router.get());
    return router;
}
