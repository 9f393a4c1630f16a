#pragma once

#include <QString>
#include <exception>

// Display text for any failure: the trimmed message of an ApiException (the server's words or the text of its
// kind), else the generic sentence of unexpectedErrorText().
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);

// "Something unexpected went wrong", in the current language.
QString unexpectedErrorText();

// The Arabic source text of unexpectedErrorText().
inline const QString kUnexpectedErrorText = QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى.");
