#include "core/utils/date_time.h"

#include <QLocale>

namespace datetime {

namespace {

// A wall-clock time skipped by a daylight-saving change is looked for this far ahead, in these steps.
constexpr int kGapSearchMinutes = 180;
constexpr int kGapStepMinutes = 15;

// Dates are written with the C locale so that the digits are Latin and no month names creep in, whatever the
// system's locale is.
QString localText(const QDateTime& time, const QString& format) {
    if (!time.isValid())
        return {};
    return QLocale::c().toString(time.toLocalTime(), format);
}

} // namespace

std::optional<QDateTime> fromServer(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty() || trimmed.size() > kMaxServerTextLength)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime) {
        // No offset in the text: the wall-clock fields are UTC. Read them again as such rather than moving a
        // local time, which may not even exist (a daylight-saving gap makes it invalid).
        const QDateTime utc = QDateTime::fromString(trimmed + u'Z', Qt::ISODateWithMs);
        if (utc.isValid())
            parsed = utc;
        else if (parsed.isValid())
            parsed = QDateTime(parsed.date(), parsed.time(), Qt::UTC);
        else
            return std::nullopt;
    }
    return parsed.toLocalTime();
}

QString toServer(const QDateTime& time) {
    if (!time.isValid())
        return {};
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime localDateTime(QDate date, QTime time) {
    QDateTime local(date, time, Qt::LocalTime);
    for (int minutes = kGapStepMinutes; !local.isValid() && minutes <= kGapSearchMinutes; minutes += kGapStepMinutes)
        local = QDateTime(date, time.addSecs(minutes * 60), Qt::LocalTime);
    return local;
}

QString displayText(const QDateTime& time) {
    return localText(time, QStringLiteral("yyyy-MM-dd  HH:mm"));
}

QString displayDate(const QDateTime& time) {
    return localText(time, QStringLiteral("yyyy-MM-dd"));
}

QString displayTime(const QDateTime& time) {
    return localText(time, QStringLiteral("HH:mm"));
}

} // namespace datetime
