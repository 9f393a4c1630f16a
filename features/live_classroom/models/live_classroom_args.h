#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

enum class ClassroomRole;
enum class SessionMonitorMode;
struct RouteMatch;

// What the live class page is opened with. The route "/classroom/:subject" carries the subject in the path and
// the two flags in the query ("teacherView", "ghost": "true" sets one); the pages that open a real class add the
// session's id and media room in the extra object.
struct LiveClassroomArgs {
    QString subject;
    bool teacherView = false;
    bool ghost = false; // a supervisor as an invisible observer
    std::optional<QString> sessionId;
    std::optional<QString> channelName; // the session's media room

    ClassroomRole role() const;
    SessionMonitorMode monitorMode() const;

    // The path with the subject escaped and the set flags as the query.
    QString uri() const;
    // The session's id and media room (only those that are known).
    QVariantMap toExtra() const;
    // From a navigation to the route; a session id or media room of another type than text throws
    // RouteArgumentError.
    static LiveClassroomArgs fromRoute(const RouteMatch& match);
    bool operator==(const LiveClassroomArgs&) const = default;
};
