#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

// Times between the server and the screen. The server speaks UTC in ISO 8601 ("2026-03-01T09:30:00.000Z"); the
// user reads and picks local wall-clock times. Every server time passes through here on the way in and out, so
// no page prints a UTC time as if it were local.
namespace datetime {

// The longest server time text read; anything longer is not a time.
constexpr qsizetype kMaxServerTextLength = 64;

// A server time as local time. A text with an offset ("Z", "+03:00") means that instant; one without an offset
// is UTC, as the server's clock is. None for anything that is not an ISO 8601 date and time.
std::optional<QDateTime> fromServer(QStringView text);

// What the server expects: the instant in UTC with milliseconds and a trailing Z ("2026-03-01T06:30:00.000Z").
QString toServer(const QDateTime& time);

// The local time of the day `date` at `time`, as the date and time pickers give them. A wall-clock time that
// does not exist locally (skipped by a daylight-saving change) moves forward past the gap.
QDateTime localDateTime(QDate date, QTime time);

// The local date and time as the pages write it: "yyyy-MM-dd  HH:mm" (two spaces), in Latin digits.
QString displayText(const QDateTime& time);
// Only the local date ("yyyy-MM-dd") or only the local time of day ("HH:mm").
QString displayDate(const QDateTime& time);
QString displayTime(const QDateTime& time);

} // namespace datetime
