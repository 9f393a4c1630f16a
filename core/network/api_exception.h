#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

// A failed server call: the HTTP status when there was a response, and a display message.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt);

    const std::optional<int>& statusCode() const { return _statusCode; }
    const QString& message() const { return _message; }
    // "ApiException({statusCode}): {message}", with "null" for a missing status.
    QString toString() const;
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _message;
    std::optional<int> _statusCode;
    std::string _what;
};
