/*
 * Builds the text and status of a failed call and maps a kind to its shown text or its log name.
 * Whether _message is null decides the rest: null makes message() ask kindText at the time of
 * reading, anything else is returned as it is. The two constructors treat an empty text
 * differently for that reason. toString wraps message(), and its result at construction is stored
 * for what().
 */
#include "core/network/api_exception.h"

#include "core/utils/error_text.h"

#include <QCoreApplication>

// An empty message is stored as null, so the kind's text is shown. _what has to come last because
// toString() reads the other members; it keeps the language of that moment, while message() looks
// the kind's text up again when called.
ApiException::ApiException(Kind kind, std::optional<int> statusCode, QString message, QUrl origin)
    : _kind(kind)
    , _statusCode(statusCode)
    , _message(message.isEmpty() ? QString() : std::move(message))
    , _origin(std::move(origin))
    , _what(toString().toStdString()) {}

// A null text becomes empty but not null here, so hasOwnMessage() stays true and no kind's text
// steps in. With status 404 and no text, toString() gives "ApiException(404): ".
ApiException::ApiException(QString message, std::optional<int> statusCode)
    : _kind(statusCode ? Kind::refused : Kind::incomplete)
    , _statusCode(statusCode)
    , _message(message.isNull() ? QStringLiteral("") : std::move(message))
    , _what(toString().toStdString()) {}

QString ApiException::message() const {
    return _message.isNull() ? kindText(_kind, _statusCode, _origin) : _message;
}

QString ApiException::toString() const {
    const QString status = _statusCode ? QString::number(*_statusCode) : QStringLiteral("null");
    return QStringLiteral("ApiException(%1): %2").arg(status, message());
}

QString ApiException::kindText(Kind kind, std::optional<int> statusCode, const QUrl& origin) {
    switch (kind) {
    case Kind::certificate:
        return QCoreApplication::translate(
            "ApiException", "تعذر التحقق من شهادة الأمان. افتح رابط المنصة عبر HTTPS وتحقق من تاريخ الجهاز.");
    case Kind::timeout:
        return QCoreApplication::translate("ApiException", "تأخر رد الخادم. تحقق من وصول رمز واتساب قبل طلبه مجدداً.");
    case Kind::offline:
        // The address is filled in after translating, so the lookup key stays the same whatever
        // the origin.
        return QCoreApplication::translate(
                   "ApiException", "تعذر الوصول إلى خادم المنصة. أعد تحميل الصفحة وتحقق من الشبكة أو جرّب الرابط %1.")
            .arg(origin.toString());
    case Kind::storedSessionUnreadable:
        return QCoreApplication::translate("ApiException",
                                           "تعذرت قراءة جلسة الدخول المحفوظة. سجّل الخروج ثم ادخل مجدداً.");
    case Kind::sessionChanged:
        return QCoreApplication::translate("ApiException", "تغيرت جلسة الدخول أثناء التجديد.");
    case Kind::malformedAnswer:
        return unexpectedErrorText();
    case Kind::tooLarge:
        return QCoreApplication::translate("ApiException", "رد الخادم أكبر من الحجم المسموح به. حاول مرة أخرى لاحقاً.");
    case Kind::fileChanged:
        return QCoreApplication::translate("ApiException",
                                           "تعذر إرسال الملف لأنه حُذف أو تغيّر بعد اختياره. اختر الملف مرة أخرى.");
    // These kinds have no text of their own and share the two below: a refusal with status 404
    // names "HTTP 404", a cancel without a status gets the general text.
    case Kind::cancelled:
    case Kind::refused:
    case Kind::sessionExpired:
    case Kind::incomplete:
        break;
    }
    if (statusCode)
        return QCoreApplication::translate("ApiException", "تعذر تنفيذ الطلب (HTTP %1). حاول مرة أخرى.")
            .arg(*statusCode);
    return QCoreApplication::translate("ApiException", "تعذر إكمال الطلب. أعد تحميل الصفحة وحاول مرة أخرى.");
}

const char* ApiException::kindName(Kind kind) {
    switch (kind) {
    case Kind::offline:
        return "offline";
    case Kind::timeout:
        return "timeout";
    case Kind::certificate:
        return "certificate";
    case Kind::storedSessionUnreadable:
        return "storedSessionUnreadable";
    case Kind::sessionExpired:
        return "sessionExpired";
    case Kind::sessionChanged:
        return "sessionChanged";
    case Kind::refused:
        return "refused";
    case Kind::malformedAnswer:
        return "malformedAnswer";
    case Kind::tooLarge:
        return "tooLarge";
    case Kind::cancelled:
        return "cancelled";
    case Kind::fileChanged:
        return "fileChanged";
    case Kind::incomplete:
        return "incomplete";
    }
    // Reached only by a value outside the enum, since the switch names its kinds without a
    // default.
    return "unknown";
}
