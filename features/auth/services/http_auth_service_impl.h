#pragma once

#include "features/auth/services/auth_service.h"

#include <QJsonObject>

class ApiClient;

// AuthService over the ApiClient: owns the request bodies and the reading of the answers.
class HttpAuthServiceImpl : public AuthService {
public:
    explicit HttpAuthServiceImpl(ApiClient& api);

    QCoro::Task<OtpSendResult> sendOtp(QString phone, OtpPurpose purpose) override;
    QCoro::Task<AuthResult> verifyOtpAndLogin(QString phone, QString code, OtpPurpose purpose,
                                              std::optional<QString> onboardingSource,
                                              std::optional<QString> referralCode,
                                              std::optional<UserRole> role) override;
    QCoro::Task<AuthResult> loginWithPassword(QString phone, QString password) override;
    QCoro::Task<AuthResult> setPassword(QString password) override;
    QCoro::Task<AuthResult> resetPassword(QString phone, QString code, QString password) override;
    QCoro::Task<AuthResult> studentPasswordLogin(QString academicId, QString password) override;
    QCoro::Task<AuthResult> studentPasswordReset(QString code, QString password) override;
    QCoro::Task<std::optional<AuthResult>> redeemStudentAccessCode(QString code) override;
    QCoro::Task<> signOut() override;

private:
    // POSTs `body` to `path`; the answer must carry "data".
    QCoro::Task<AuthResult> _signIn(QString path, QJsonObject body);
    // Throws ApiException 403 for a role this client does not serve, before any token is read.
    static AuthResult _parseAuthResult(const QJsonObject& data);

    ApiClient& _api;
};
