#pragma once

#include <QString>
#include <QUrl>
#include <exception>
#include <optional>
#include <string>

// A failed server call: why it failed (its kind), the HTTP status when there was a response, and the text to
// show. Code decides by kind and status, never by the text. The text is the server's own message when it sent
// one (or a caller's own text), else the fixed text of the kind, produced in one place (kindText) and translated
// when it is read.
class ApiException : public std::exception {
public:
    enum class Kind {
        offline,                 // the server could not be reached (no connection, connect or send time-out)
        timeout,                 // the server took too long to answer
        certificate,             // the server's certificate could not be verified
        storedSessionUnreadable, // the stored sign-in session could not be read; nothing was sent
        sessionExpired,          // a 401 that ended the session: renewal refused, or the renewed token refused too
        sessionChanged,          // the session the request was sent under ended or was replaced while it waited
        refused,                 // the server answered with a status outside 2xx
        malformedAnswer,         // the answer does not have the shape the call needs
        tooLarge,                // the answer is larger than the call allows; it was dropped unread
        cancelled,               // the caller cancelled the call (Transfer::cancel)
        fileChanged,             // a file to upload is gone or changed since it was chosen; nothing was kept
        incomplete,              // no answer for another reason (a renewal that failed, unknown)
    };

    // `message`: the server's own message, or a caller's own text; empty for the kind's text. `origin`: the
    // platform's address, named in the text of `offline`.
    explicit ApiException(Kind kind, std::optional<int> statusCode = std::nullopt, QString message = {},
                          QUrl origin = {});
    // A failure raised by a caller with its own text: `refused` with a status, else `incomplete`.
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt);

    Kind kind() const { return _kind; }
    const std::optional<int>& statusCode() const { return _statusCode; }
    // The text to show: never empty unless a caller gave a blank text of its own.
    QString message() const;
    // True when the text came from the server (or a caller) rather than from the kind.
    bool hasOwnMessage() const { return !_message.isNull(); }
    // "ApiException({statusCode}): {message}", with "null" for a missing status.
    QString toString() const;
    const char* what() const noexcept override { return _what.c_str(); }

    // The fixed text of a kind, in the current language.
    static QString kindText(Kind kind, std::optional<int> statusCode, const QUrl& origin);
    // The kind's name for logs ("offline", "refused", …).
    static const char* kindName(Kind kind);

private:
    Kind _kind;
    std::optional<int> _statusCode;
    QString _message; // null: the kind's text
    QUrl _origin;
    std::string _what;
};

// An answer of an unexpected shape ("data" that is neither an object nor absent, a record with a missing or
// mistyped member). Shown as the generic error text; `what()` names what was wrong, for the log.
class ApiFormatError : public ApiException {
public:
    explicit ApiFormatError(std::string detail)
        : ApiException(Kind::malformedAnswer)
        , _detail(std::move(detail)) {}
    const char* what() const noexcept override { return _detail.c_str(); }

private:
    std::string _detail;
};
