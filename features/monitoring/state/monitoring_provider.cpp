/*
 * Turns violation reports into notices and pushes them to the sink given at construction. Each
 * report emits changed first, so directly connected slots run before the notice reaches the sink.
 */
#include "features/monitoring/state/monitoring_provider.h"

#include "core/utils/bidi_text.h"

// An empty clock is replaced by the system one, so _notice can call it unchecked.
MonitoringProvider::MonitoringProvider(LocalNoticeSink& notifications, Clock clock, QObject* parent)
    : QObject(parent)
    , _notifications(notifications)
    , _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

void MonitoringProvider::beginMonitoring(const QString&) {
    Q_EMIT changed();
}

void MonitoringProvider::endMonitoring() {
    Q_EMIT changed();
}

// Reads the clock once, so the id and createdAt name the same instant: 1000 ms after the epoch
// gives "violation_1000".
LocalNotice MonitoringProvider::_notice(const QString& idPrefix, QString title, QString body) const {
    LocalNotice notice;
    notice.createdAt = _clock().toLocalTime();
    notice.id = idPrefix + QString::number(notice.createdAt.toMSecsSinceEpoch());
    notice.title = std::move(title);
    notice.body = std::move(body);
    return notice;
}

void MonitoringProvider::reportLessonViolation(const QString& subject) {
    Q_EMIT changed();
    _notifications.push(
        _notice(QStringLiteral("violation_"), tr("تنبيه مغادرة الحصة"),
                tr("غادر الطالب حصة %1 التطبيق. تم إنهاء الجلسة وإبلاغ المدرس والمشرف.").arg(isolate(subject))));
}

void MonitoringProvider::reportExamViolation(const std::optional<QString>& studentName, const QString& subject) {
    Q_EMIT changed();
    // Both values go into one arg call, so a "%2" inside the subject is not replaced by the name.
    _notifications.push(
        _notice(QStringLiteral("exam_violation_"), tr("تنبيه: إلغاء اختبار لمحاولة غش"),
                tr("تم إلغاء اختبار %1 للطالب %2.").arg(isolate(subject), isolate(studentName.value_or(QString())))));
}
