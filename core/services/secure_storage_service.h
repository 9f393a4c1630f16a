#pragma once

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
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

// The stored session record together with the session it belongs to (see SecureStorageService::sessionEpoch).
struct StoredSession {
    QJsonObject record;
    quint64 epoch = 0;
    std::optional<QString> accessToken() const;
    std::optional<QString> refreshToken() const;
};

// The one place the application keeps data on the machine, in the OS keychain reached through the secure
// storage channel: the sign-in session record, the preferred language and assessment violation marks.
//
// Every operation on the session record runs through one queue, one after another, so a token renewal
// that started before a sign-out (or a newer sign-in) finds a different refresh token and writes nothing.
// Keychain failures reach the caller as engine::PlatformException.
//
// Sessions are told apart by an epoch that counts, in this process, every time the record was replaced by a
// sign-in or emptied; a token renewal keeps the epoch. A request remembers the epoch it was sent under, so
// nothing done for it can touch a session that began later.
class SecureStorageService {
public:
    static constexpr auto kSessionKey = "auth_session_v1";
    static constexpr auto kPreferredLocaleKey = "preferred_locale";
    static constexpr auto kViolationPrefix = "assessment_violation_";
    static constexpr auto kPendingLessonViolationsPrefix = "pending_lesson_violations_";

    explicit SecureStorageService(engine::MethodChannel channel);
    ~SecureStorageService();
    SecureStorageService(const SecureStorageService&) = delete;
    SecureStorageService& operator=(const SecureStorageService&) = delete;

    QCoro::Task<QJsonObject> readSession();
    // readSession with the epoch of the record read, taken in the same turn of the queue.
    QCoro::Task<StoredSession> currentSession();
    QCoro::Task<std::optional<QString>> authToken();
    QCoro::Task<std::optional<QString>> refreshToken();
    QCoro::Task<> saveSession(QString accessToken, QString refreshToken, QString role, QString userId,
                              bool isSupervisor);
    // true when stored; false when the stored refresh token is no longer `startedFrom`.
    QCoro::Task<bool> refreshSession(QString accessToken, QString startedFrom, QString newRefreshToken);
    // true when the session was emptied; false when the stored refresh token is no longer `rejected`.
    QCoro::Task<bool> invalidateSession(QString rejected);
    QCoro::Task<> clearSession();
    // Empties the session only when it is still the one of `epoch`: true when emptied, false when a sign-in or
    // sign-out happened since.
    QCoro::Task<bool> clearSessionOf(quint64 epoch);

    // The epoch of the newest operation on the session record that has finished.
    quint64 sessionEpoch() const { return _epoch; }
    // The epoch the newest sign-in (saveSession) began; 0 when there was none in this process.
    quint64 signInEpoch() const { return _signInEpoch; }

    QCoro::Task<> savePreferredLocale(QString code);
    QCoro::Task<std::optional<QString>> readPreferredLocale();

    QCoro::Task<> markAssessmentViolation(QString assessmentId);
    QCoro::Task<bool> hasAssessmentViolation(QString assessmentId);
    QCoro::Task<> clearAssessmentViolation(QString assessmentId);

    // The lesson violations of `userId` that the server has not taken yet, as the JSON array of objects their
    // outbox keeps, oldest first. Stored text that is not such an array reads as empty (and is logged).
    QCoro::Task<QJsonArray> readPendingLessonViolations(QString userId);
    // Replaces them; an empty array deletes the entry.
    QCoro::Task<> writePendingLessonViolations(QString userId, QJsonArray entries);

private:
    struct Queue;

    QCoro::Task<QJsonObject> _read();
    QCoro::Task<> _writeEmpty();
    QCoro::Task<> _removeLegacy();
    QCoro::Task<std::optional<QString>> _get(QString key);
    QCoro::Task<> _put(QString key, QString value);
    QCoro::Task<> _delete(QString key);

    engine::MethodChannel _channel;
    std::unique_ptr<Queue> _chain;
    quint64 _epoch = 0;
    quint64 _signInEpoch = 0;
};
