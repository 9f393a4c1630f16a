#pragma once

#include <QString>
#include <QVariant>
#include <exception>
#include <string>

namespace engine {

// A native plug-in refused or failed a method call. `code` is a stable machine-readable word
// ("unavailable", "not-found", "keychain-error", ...), `message` a human-readable description.
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message, QVariant details = {});

    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const QVariant& details() const { return _details; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _code;
    QString _message;
    QVariant _details;
    std::string _what;
};

// A call on a channel that no plug-in answers.
class MissingPluginException : public PlatformException {
public:
    explicit MissingPluginException(const QString& channel, const QString& method);
};

} // namespace engine
