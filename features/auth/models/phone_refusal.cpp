/*
 * Tells which button fits a refusal by searching the message for fixed Arabic words; matching is
 * exact, anywhere in the text.
 */
#include "features/auth/models/phone_refusal.h"

namespace {
const QString kCreateAccountWords = QStringLiteral("أنشئ حساباً");
const QString kSignInWords = QStringLiteral("تسجيل الدخول");
} // namespace

bool refusalSuggestsRegistering(const QString& message) {
    return message.contains(kCreateAccountWords);
}

bool refusalSuggestsSigningIn(const QString& message) {
    return message.contains(kSignInWords);
}
