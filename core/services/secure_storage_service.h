#pragma once

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>

// The stored record is not what this build writes ("Invalid encrypted session", or the JSON decoder's error).
class SessionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A caller passed values that must never be stored ("Incomplete session", "Incomplete token pair").
class SessionArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The one place the application keeps data on the machine, in the OS keychain reached through the secure
// storage channel: the sign-in session record, the preferred language and assessment violation marks.
//
// Every operation on the session record runs through one queue, one after another, so a token renewal
// that started before a sign-out (or a newer sign-in) finds a different refresh token and writes nothing.
// Keychain failures reach the caller as engine::PlatformException.
class SecureStorageService {
public:
    static constexpr auto kSessionKey = "auth_session_v1";
    static constexpr auto kPreferredLocaleKey = "preferred_locale";
    static constexpr auto kViolationPrefix = "assessment_violation_";

    explicit SecureStorageService(engine::MethodChannel channel);
    ~SecureStorageService();
    SecureStorageService(const SecureStorageService&) = delete;
    SecureStorageService& operator=(const SecureStorageService&) = delete;

    QCoro::Task<QJsonObject> readSession();
    QCoro::Task<std::optional<QString>> authToken();
    QCoro::Task<std::optional<QString>> refreshToken();
    QCoro::Task<> saveSession(QString accessToken, QString refreshToken, QString role, QString userId,
                              bool isSupervisor);
    // true when stored; false when the stored refresh token is no longer `startedFrom`.
    QCoro::Task<bool> refreshSession(QString accessToken, QString startedFrom, QString newRefreshToken);
    // true when the session was emptied; false when the stored refresh token is no longer `rejected`.
    QCoro::Task<bool> invalidateSession(QString rejected);
    QCoro::Task<> clearSession();

    QCoro::Task<> savePreferredLocale(QString code);
    QCoro::Task<std::optional<QString>> readPreferredLocale();

    QCoro::Task<> markAssessmentViolation(QString assessmentId);
    QCoro::Task<bool> hasAssessmentViolation(QString assessmentId);
    QCoro::Task<> clearAssessmentViolation(QString assessmentId);

private:
    struct Queue;

    QCoro::Task<QJsonObject> _read();
    QCoro::Task<> _removeLegacy();
    QCoro::Task<std::optional<QString>> _get(QString key);
    QCoro::Task<> _put(QString key, QString value);
    QCoro::Task<> _delete(QString key);

    engine::MethodChannel _channel;
    std::unique_ptr<Queue> _chain;
};
