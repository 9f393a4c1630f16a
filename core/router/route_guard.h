#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The signed-in user as navigation sees it.
struct RouteUser {
    // The account's role as stored ("parent", "teacher", "supervisor", "student"); empty when it has none.
    QString role;
    // The role's home page ("/parent", ...).
    QString homePath;
    bool hasChildren = false;
    bool isSupervisor = false;
};

// What the router needs to know of the signed-in user, and when it changes. The authentication state provides
// it through an adapter, so that navigation depends on no feature.
class RouteGuard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The signed-in user; none while nobody is signed in or the session is not known yet.
    virtual std::optional<RouteUser> signedInUser() const = 0;

Q_SIGNALS:
    // The signed-in user changed; the redirect rule runs again.
    void changed();
};
