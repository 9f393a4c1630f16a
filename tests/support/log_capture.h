#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>
#include <optional>

// Keeps every line the application logs while it lives (and still passes it on), for tests that check what
// reaches the log. Run such tests with the categories enabled (QT_LOGGING_RULES="quorvane.*=true"). One at a
// time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "category: message", in order.
    const QStringList& lines() const { return _lines; }
    // The number of lines of one category ("quorvane.http").
    qsizetype count(const QString& category) const;
    // The first of `secrets` found anywhere in the log; none when the log holds none of them.
    std::optional<QString> firstOf(const QStringList& secrets) const;

private:
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};
