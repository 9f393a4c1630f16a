/*
 * Turns a caught or stored exception into display text, falling back to one generic sentence.
 */
#include "core/utils/error_text.h"

#include "core/network/api_exception.h"

#include <QCoreApplication>

QString unexpectedErrorText() {
    return QCoreApplication::translate("ErrorText", "حدث خطأ غير متوقع، حاول مرة أخرى.");
}

QString errorText(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        // A message of spaces alone trims to empty and gets the generic sentence.
        const QString message = api->message().trimmed();
        if (!message.isEmpty())
            return message;
    }
    return unexpectedErrorText();
}

QString errorText(const std::exception_ptr& error) {
    try {
        // Rethrowing recovers the exception's type; a null pointer must skip it, as rethrowing
        // null is undefined.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
    }
    return unexpectedErrorText();
}
