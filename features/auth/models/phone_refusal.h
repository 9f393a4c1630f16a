#pragma once

#include <QString>

// The platform's refusal of a phone number names the way out in its own words, and the phone page offers the
// matching button: "أنشئ حساباً" (no account has this number: create one) and "تسجيل الدخول" (an account has
// it: sign in). The words are the platform's, in Arabic, whatever the application's language; this is the one
// place that reads them.
bool refusalSuggestsRegistering(const QString& message);
bool refusalSuggestsSigningIn(const QString& message);
