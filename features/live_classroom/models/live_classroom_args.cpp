/*
 * Carries the arguments of the live class page through a navigation and back. uri() and toExtra()
 * write the two halves, address and extra object, and fromRoute() reads both with the same key
 * constants, so a key changes for both directions at once. The role and the monitoring mode are
 * not carried but derived from the two flags.
 */
#include "features/live_classroom/models/live_classroom_args.h"

#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "features/live_classroom/state/classroom_types.h"

#include <QUrl>

namespace {
const QString kTeacherView = QStringLiteral("teacherView");
const QString kGhost = QStringLiteral("ghost");
const QString kSessionId = QStringLiteral("sessionId");
const QString kChannelName = QStringLiteral("channelName");
const QString kTrue = QStringLiteral("true");
} // namespace

ClassroomRole LiveClassroomArgs::role() const {
    // ghost is tested first, so with both flags set the role is supervisor, not teacher.
    return ghost ? ClassroomRole::supervisor : teacherView ? ClassroomRole::teacher : ClassroomRole::student;
}

SessionMonitorMode LiveClassroomArgs::monitorMode() const {
    return ghost || teacherView ? SessionMonitorMode::none : SessionMonitorMode::normalLesson;
}

QString LiveClassroomArgs::uri() const {
    // Fully escaped, so that a subject holding "/", "?" or "#" stays one segment.
    QString uri = QStringLiteral("/classroom/") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    // Unset flags are left out and read back as false. Subject "a/b" with both flags set gives
    // "/classroom/a%2Fb?teacherView=true&ghost=true".
    QStringList flags;
    if (teacherView)
        flags << kTeacherView + QLatin1Char('=') + kTrue;
    if (ghost)
        flags << kGhost + QLatin1Char('=') + kTrue;
    if (!flags.isEmpty())
        uri += QLatin1Char('?') + flags.join(QLatin1Char('&'));
    return uri;
}

QVariantMap LiveClassroomArgs::toExtra() const {
    QVariantMap extra;
    if (sessionId)
        extra.insert(kSessionId, *sessionId);
    if (channelName)
        extra.insert(kChannelName, *channelName);
    return extra;
}

LiveClassroomArgs LiveClassroomArgs::fromRoute(const RouteMatch& match) {
    LiveClassroomArgs args;
    args.subject = match.pathParams.value(QStringLiteral("subject"));
    // Only the exact text "true" sets a flag; "1", "TRUE" or a missing item leaves it false.
    args.teacherView = match.query.queryItemValue(kTeacherView) == kTrue;
    args.ghost = match.query.queryItemValue(kGhost) == kTrue;
    args.sessionId = RouteArgs::optionalText(match.extra, kSessionId);
    args.channelName = RouteArgs::optionalText(match.extra, kChannelName);
    return args;
}
