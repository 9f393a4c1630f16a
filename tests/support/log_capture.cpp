/*
 * Puts itself in Qt's message handler chain for its lifetime and stores each message as a
 * "category: message" line. Qt takes a plain function, so the static handler finds the live object
 * through the file's current pointer. The destructor puts the earlier handler back, and the
 * queries search the stored lines.
 */
#include "tests/support/log_capture.h"

namespace {
LogCapture* current = nullptr;
}

LogCapture::LogCapture() {
    Q_ASSERT(!current);
    current = this;
    _previous = qInstallMessageHandler(&LogCapture::_handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(_previous);
    current = nullptr;
}

void LogCapture::_handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current) {
        current->_lines << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") +
                               message;
        if (current->_previous)
            current->_previous(type, context, message);
    }
}

qsizetype LogCapture::count(const QString& category) const {
    const QString prefix = category + QStringLiteral(": ");
    qsizetype n = 0;
    // The prefix includes the colon, so counting "a.b" does not take in lines of "a.b.c".
    for (const QString& line : _lines)
        n += line.startsWith(prefix);
    return n;
}

std::optional<QString> LogCapture::firstOf(const QStringList& secrets) const {
    for (const QString& secret : secrets) {
        // Every line contains the empty string, so an empty secret would always be reported as
        // found.
        if (secret.isEmpty())
            continue;
        for (const QString& line : _lines) {
            if (line.contains(secret))
                return secret;
        }
    }
    return std::nullopt;
}
