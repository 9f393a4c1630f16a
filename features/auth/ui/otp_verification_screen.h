#pragma once

#include "core/components/ui/busy_flag.h"
#include "core/components/ui/page_scaffold.h"
#include "features/auth/models/otp_screen_args.h"

#include <chrono>
#include <functional>

class AppRouter;
class AuthProvider;
class BusyButton;
class ErrorLine;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class TextField;

struct OtpVerificationTiming {
    // How often the countdown line is brought up to date; the time left always comes from the code's deadline.
    std::chrono::milliseconds tick{250};
    // How long the message after a resend stays.
    std::chrono::milliseconds message{4000};
    // The clock the deadline is read on (a steady clock unless a test sets one).
    std::function<std::chrono::steady_clock::time_point()> now;
};

// Checks the six-digit code sent over WhatsApp within its lifetime, sets a new password when the account is
// being recovered, collects a registering parent's referral code and how they heard of the platform, and
// lands the signed-in user on the right page.
class OtpVerificationScreen : public PageScaffold {
    Q_OBJECT

public:
    using Timing = OtpVerificationTiming;

    static constexpr int kCodeLength = 6;
    static constexpr int kMinPasswordLength = 10;

    OtpVerificationScreen(AuthProvider& auth, AppRouter& router, OtpScreenArgs args, Timing timing = {},
                          QWidget* parent = nullptr);

    const OtpScreenArgs& args() const { return _args; }
    int remainingSeconds() const { return _remaining; }
    bool isExpired() const { return _remaining <= 0; }
    bool isBusy() const { return _busy.isBusy(); }
    bool isResending() const { return _resending.isBusy(); }

private:
    // "mm:ss", each part two digits.
    static QString _clock(int seconds);
    bool _isParentRegistration() const {
        return _args.purpose == OtpPurpose::register_ && _args.role == UserRole::parent;
    }
    QString _landingPath() const;

    void _startCountdown(int seconds);
    void _tick();
    void _upperCaseReferral(const QString& text);
    // Brings labels and enabled states in line with the state.
    void _refresh();
    void _verify();
    void _resend();

    AuthProvider& _auth;
    AppRouter& _router;
    OtpScreenArgs _args;
    Timing _timing;
    BusyFlag _busy;
    BusyFlag _resending;
    int _remaining = 0;
    std::chrono::steady_clock::time_point _deadline;
    QTimer* _timer;

    QLabel* _prompt;
    QLineEdit* _code;
    TextField* _newPassword = nullptr;
    TextField* _confirmPassword = nullptr;
    QLabel* _countdown;
    TextField* _referral = nullptr;
    QComboBox* _source = nullptr;
    ErrorLine* _error;
    BusyButton* _verifyButton;
    BusyButton* _resendButton;
};
