#pragma once

#include "features/auth/ui/phone_login_screen.h"

// The "/login" page: phone sign-in without a role.
class LoginScreen : public PhoneLoginScreen {
    Q_OBJECT

public:
    LoginScreen(AuthProvider& auth, AppRouter& router, QWidget* parent = nullptr);
};
