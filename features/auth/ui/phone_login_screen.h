#pragma once

#include "core/components/ui/busy_flag.h"
#include "core/components/ui/page_scaffold.h"
#include "features/auth/models/otp.h"
#include "features/auth/models/user_role.h"

#include <chrono>
#include <optional>

class AppRouter;
class AuthProvider;
class BusyButton;
class ErrorLine;
class QLabel;
class QPushButton;
class TextField;

// Phone sign-in for parents and teachers: with a password, or with a one-time code sent over WhatsApp (which
// also recovers an account), and the registration of a new parent or teacher account. A code request hands
// over to the code page ("/otp").
class PhoneLoginScreen : public PageScaffold {
    Q_OBJECT

public:
    // How long the "code still valid" message stays.
    static constexpr std::chrono::milliseconds kAlreadyActiveMessageDuration{4000};

    PhoneLoginScreen(AuthProvider& auth, AppRouter& router, OtpPurpose purpose,
                     std::optional<UserRole> role = std::nullopt, QWidget* parent = nullptr);

    OtpPurpose purpose() const { return _purpose; }
    std::optional<UserRole> role() const { return _role; }
    bool useCode() const { return _useCode; }
    bool isBusy() const { return _busy.isBusy(); }

private:
    static QString _title(OtpPurpose purpose, std::optional<UserRole> role);
    bool _isRegistration() const { return _purpose == OtpPurpose::register_; }
    // Password sign-in: sign-in with the code option off.
    bool _usesPassword() const { return !_isRegistration() && !_useCode; }

    void _toggleUseCode();
    // Brings labels, visibility and enabled states in line with the state.
    void _refresh();
    void _submit();

    AuthProvider& _auth;
    AppRouter& _router;
    OtpPurpose _purpose;
    std::optional<UserRole> _role;
    bool _useCode = false;
    BusyFlag _busy;

    TextField* _phone;
    TextField* _password;
    ErrorLine* _error;
    QPushButton* _toRegister;
    QPushButton* _toLogin;
    BusyButton* _submitButton;
    QPushButton* _useCodeToggle;
    QLabel* _note;
};

// After a sign-in: goes to `path`, unless the redirect rule has already put the user where that navigation
// would lead (the router follows AuthProvider on its own), so the page there is not built twice.
void goAfterSignIn(AppRouter& router, const QString& path);
