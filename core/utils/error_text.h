#pragma once

#include <QString>
#include <exception>

// Display text for any failure: the trimmed message of an ApiException, else a generic Arabic sentence.
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);

inline const QString kUnexpectedErrorText = QStringLiteral("حدث خطأ غير متوقع، حاول مرة أخرى.");
