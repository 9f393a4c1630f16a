#pragma once

#include "features/auth/models/auth_result.h"
#include "features/auth/models/otp.h"
#include "features/auth/models/user_role.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The accounts area of the platform: one-time codes, passwords, student access codes, sign-out.
// Failures of the server call arrive as ApiException; a response of the wrong shape as ApiFormatError.
class AuthService {
public:
    virtual ~AuthService() = default;

    virtual QCoro::Task<OtpSendResult> sendOtp(QString phone, OtpPurpose purpose) = 0;
    // For registration also the role (when given), the referral code and the onboarding source (when not empty).
    virtual QCoro::Task<AuthResult> verifyOtpAndLogin(QString phone, QString code, OtpPurpose purpose,
                                                      std::optional<QString> onboardingSource,
                                                      std::optional<QString> referralCode,
                                                      std::optional<UserRole> role) = 0;
    virtual QCoro::Task<AuthResult> loginWithPassword(QString phone, QString password) = 0;
    virtual QCoro::Task<AuthResult> setPassword(QString password) = 0;
    virtual QCoro::Task<AuthResult> resetPassword(QString phone, QString code, QString password) = 0;
    virtual QCoro::Task<AuthResult> studentPasswordLogin(QString academicId, QString password) = 0;
    // `code` is the access code the parent sees.
    virtual QCoro::Task<AuthResult> studentPasswordReset(QString code, QString password) = 0;
    // None when the server returned no account.
    virtual QCoro::Task<std::optional<AuthResult>> redeemStudentAccessCode(QString code) = 0;
    virtual QCoro::Task<> signOut() = 0;
};
