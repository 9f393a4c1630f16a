#pragma once

#include "features/auth/models/auth_result.h"
#include "features/auth/models/otp.h"
#include "features/auth/models/user_role.h"
#include "features/students/models/student_child_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AuthService;
class SecureStorageService;
class StudentsService;

enum class AuthStatus {
    unknown, // the stored session has not been looked at yet
    authenticated,
    unauthenticated,
};

// The signed-in user: restores the stored session, carries out every sign-in through AuthService, stores
// the resulting session, keeps a parent's children and the selected child, and signs out. Emits changed()
// after each change; the router re-runs its redirect rule on it.
//
// Every operation is a coroutine whose failures (ApiException and others) reach the caller unchanged.
class AuthProvider : public QObject {
    Q_OBJECT

public:
    AuthProvider(AuthService& auth, SecureStorageService& storage, StudentsService& students,
                 QObject* parent = nullptr);
    ~AuthProvider() override;

    AuthStatus status() const { return _status; }
    std::optional<UserRole> role() const { return _role; }
    std::optional<QString> userId() const { return _userId; }
    // Not restored from storage: none after a restart until the next sign-in.
    std::optional<QString> displayName() const { return _displayName; }
    // The signed-in teacher also supervises; false for every other role.
    bool isSupervisor() const { return _isSupervisor; }
    // The phone number of the last successful code request.
    std::optional<QString> pendingPhone() const { return _pendingPhone; }
    // For a parent: at least one child exists (true until the children are loaded); true for every other role.
    bool hasChildren() const { return _hasChildren; }
    const QList<StudentChildModel>& children() const { return _children; }
    std::optional<StudentChildModel> activeChild() const { return _activeChild; }

    // Sets the status without notifying (start-up gives up waiting for the restore).
    void setStatus(AuthStatus status) { _status = status; }

    // Reads the stored session: authenticated when it is complete and its role is known.
    QCoro::Task<> restoreSession();

    // Requests a one-time code; on success remembers the phone (no notification).
    QCoro::Task<OtpSendResult> sendOtp(QString phone, OtpPurpose purpose);
    // Signs in with the remembered phone; false (nothing sent) when no code was requested.
    QCoro::Task<bool> verifyOtpAndLogin(QString code, OtpPurpose purpose,
                                        std::optional<QString> onboardingSource = std::nullopt,
                                        std::optional<QString> referralCode = std::nullopt,
                                        std::optional<UserRole> role = std::nullopt);
    QCoro::Task<> loginWithPassword(QString phone, QString password);
    // Sets the account password; the fresh session the server answers with is applied.
    QCoro::Task<> setPassword(QString password);
    QCoro::Task<> resetPassword(QString phone, QString code, QString newPassword);
    QCoro::Task<> studentPasswordLogin(QString academicId, QString password);
    // `code` is the access code the parent sees.
    QCoro::Task<> studentPasswordReset(QString code, QString newPassword);
    // false when the server returned no account.
    QCoro::Task<bool> redeemStudentAccessCode(QString code);

    // Tells the server (ignoring its failure), then clears the local state.
    QCoro::Task<> logout();
    // The ApiClient's session-expired callback: clears the local state when signed in, else does nothing.
    QCoro::Task<> handleSessionExpired();

    // Parents only: reloads the children and keeps the selected one when it is still there.
    QCoro::Task<> loadMyChildren();
    // Creates the child, adds it and selects it.
    QCoro::Task<StudentChildModel> createChild(QString curriculum, QString gender, QString gradeLevel,
                                               QString guardianFullName, QString guardianRelation, QString name,
                                               QString scholarshipCode);
    // Replaces the access code of the child with this id (in children() and activeChild()).
    QCoro::Task<> regenerateAccessCode(StudentChildModel child);
    void setActiveChild(StudentChildModel child);

    // Runs `reset` (with `context` as its receiver) each time the signed-in user's session ends, by whatever
    // road (the account menu, a gate's sign-out, expiry), and each time another user signs in: the per-user
    // holders forget the previous user there, in one place.
    QMetaObject::Connection onUserChanged(QObject* context, std::function<void()> reset);

    // Puts the holder into a state without a server, and notifies. For tests of the pages and the router.
    void applyForTesting(AuthStatus status, std::optional<UserRole> role, bool isSupervisor, bool hasChildren,
                         std::optional<QString> displayName = std::nullopt, QList<StudentChildModel> children = {});

Q_SIGNALS:
    void changed();

private:
    enum class HasChildrenRule { fromResult, alwaysTrue, unchanged };

    QCoro::Task<> _signIn(AuthResult result, HasChildrenRule rule);
    QCoro::Task<> _persistAndApply(AuthResult result);
    QCoro::Task<> _clearLocal();

    AuthService& _auth;
    SecureStorageService& _storage;
    StudentsService& _students;

    AuthStatus _status = AuthStatus::unknown;
    std::optional<UserRole> _role;
    std::optional<QString> _userId;
    std::optional<QString> _displayName;
    bool _isSupervisor = false;
    std::optional<QString> _pendingPhone;
    bool _hasChildren = true;
    QList<StudentChildModel> _children;
    std::optional<StudentChildModel> _activeChild;
    // Bumped by every sign-in and sign-out, so a children list that arrives for an earlier session is dropped.
    int _session = 0;
};
