/*
 * Sets up the phone page for login and replaces its object name.
 */
#include "features/auth/ui/login_screen.h"

LoginScreen::LoginScreen(AuthProvider& auth, AppRouter& router, QWidget* parent)
    : PhoneLoginScreen(auth, router, OtpPurpose::login, std::nullopt, parent) {
    setObjectName(QStringLiteral("LoginScreen"));
}
