/*
 * Keeps the signed-in user's state in memory and in step with the stored session. The sign-in
 * operations await the server and pass the result through _signIn() to _persistAndApply(), which
 * saves it, updates the fields and then emits changed(). Logout and expiry meet in _clearLocal(),
 * which follows the same order. This object may be destroyed or the session may change during a
 * co_await, so members are touched afterwards only behind a QPointer check, and session-bound data
 * is also compared with the _session number taken before the wait. The three services are held by
 * reference and must outlive this object.
 */
#include "features/auth/state/auth_provider.h"

#include "core/services/secure_storage_service.h"
#include "core/utils/logging.h"
#include "features/auth/services/auth_service.h"
#include "features/students/services/students_service.h"

#include <QJsonObject>
#include <QPointer>
#include <memory>

namespace {

const QString kAccessTokenKey = QStringLiteral("accessToken");
const QString kRoleKey = QStringLiteral("role");
const QString kUserIdKey = QStringLiteral("userId");
const QString kIsSupervisorKey = QStringLiteral("isSupervisor");

// A session-record member that must be text when present: none when absent, else its text.
std::optional<QString> storedText(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw SessionFormatError("Stored session member \"" + key.toStdString() + "\" is not a text");
    return value.toString();
}

} // namespace

AuthProvider::AuthProvider(AuthService& auth, SecureStorageService& storage, StudentsService& students, QObject* parent)
    : QObject(parent)
    , _auth(auth)
    , _storage(storage)
    , _students(students) {}

AuthProvider::~AuthProvider() = default;

QCoro::Task<> AuthProvider::restoreSession() {
    QPointer<AuthProvider> self(this);
    const int session = _session;
    const QJsonObject record = co_await _storage.readSession();
    // A sign-in or sign-out that finished meanwhile is newer than what the storage held when asked.
    if (!self || session != _session)
        co_return;

    // All three texts are read before any field is written. A member of the wrong type therefore
    // throws with the status unchanged and without a changed() signal.
    const std::optional<QString> accessToken = storedText(record, kAccessTokenKey);
    const std::optional<QString> role = storedText(record, kRoleKey);
    const std::optional<QString> userId = storedText(record, kUserIdKey);
    if (!accessToken || !role || !userId) {
        _status = AuthStatus::unauthenticated;
    } else {
        _role = userRoleFromStored(*role);
        _userId = userId;
        // Only a JSON true counts, and only for a teacher; a missing member or the text "true"
        // gives false.
        _isSupervisor = _role == UserRole::teacher && record.value(kIsSupervisorKey) == QJsonValue(true);
        // An unknown stored role leaves _userId set while the status is unauthenticated, so the
        // status, not the id, tells whether someone is signed in.
        _status = _role ? AuthStatus::authenticated : AuthStatus::unauthenticated;
    }
    Q_EMIT changed();
}

QCoro::Task<OtpSendResult> AuthProvider::sendOtp(QString phone, OtpPurpose purpose) {
    QPointer<AuthProvider> self(this);
    const OtpSendResult result = co_await _auth.sendOtp(phone, purpose);
    // Reached only on success: when the request throws, the phone of the earlier successful
    // request stays in place.
    if (self)
        _pendingPhone = phone;
    co_return result;
}

QCoro::Task<bool> AuthProvider::verifyOtpAndLogin(QString code, OtpPurpose purpose,
                                                  std::optional<QString> onboardingSource,
                                                  std::optional<QString> referralCode, std::optional<UserRole> role) {
    if (!_pendingPhone)
        co_return false;
    QPointer<AuthProvider> self(this);
    const QString phone = *_pendingPhone;
    AuthResult result = co_await _auth.verifyOtpAndLogin(phone, code, purpose, onboardingSource, referralCode, role);
    // The server has accepted the code, so the answer is still true, but with the provider gone no
    // session is saved.
    if (!self)
        co_return true;
    co_await _signIn(std::move(result), HasChildrenRule::fromResult);
    co_return true;
}

QCoro::Task<> AuthProvider::loginWithPassword(QString phone, QString password) {
    QPointer<AuthProvider> self(this);
    AuthResult result = co_await _auth.loginWithPassword(phone, password);
    // The check must come before the call, since _signIn() writes to this object's fields at once.
    if (self)
        co_await _signIn(std::move(result), HasChildrenRule::fromResult);
}

QCoro::Task<> AuthProvider::setPassword(QString password) {
    QPointer<AuthProvider> self(this);
    AuthResult result = co_await _auth.setPassword(password);
    if (self)
        co_await _signIn(std::move(result), HasChildrenRule::fromResult);
}

QCoro::Task<> AuthProvider::resetPassword(QString phone, QString code, QString newPassword) {
    QPointer<AuthProvider> self(this);
    AuthResult result = co_await _auth.resetPassword(phone, code, newPassword);
    if (self)
        co_await _signIn(std::move(result), HasChildrenRule::fromResult);
}

QCoro::Task<> AuthProvider::studentPasswordLogin(QString academicId, QString password) {
    QPointer<AuthProvider> self(this);
    AuthResult result = co_await _auth.studentPasswordLogin(academicId, password);
    // The student password routes leave the children flag as it is; it is true at construction and
    // again after _clearLocal().
    if (self)
        co_await _signIn(std::move(result), HasChildrenRule::unchanged);
}

QCoro::Task<> AuthProvider::studentPasswordReset(QString code, QString newPassword) {
    QPointer<AuthProvider> self(this);
    AuthResult result = co_await _auth.studentPasswordReset(code, newPassword);
    if (self)
        co_await _signIn(std::move(result), HasChildrenRule::unchanged);
}

QCoro::Task<bool> AuthProvider::redeemStudentAccessCode(QString code) {
    QPointer<AuthProvider> self(this);
    std::optional<AuthResult> result = co_await _auth.redeemStudentAccessCode(code);
    if (!result)
        co_return false;
    if (self)
        co_await _signIn(std::move(*result), HasChildrenRule::alwaysTrue);
    co_return true;
}

// Settles _hasChildren before _persistAndApply() emits changed(), so listeners see it together
// with the new role. Under fromResult a parent whose result says false gets false, while a teacher
// with the same result gets true.
QCoro::Task<> AuthProvider::_signIn(AuthResult result, HasChildrenRule rule) {
    switch (rule) {
    case HasChildrenRule::fromResult:
        _hasChildren = result.role == UserRole::parent ? result.hasChildren : true;
        break;
    case HasChildrenRule::alwaysTrue:
        _hasChildren = true;
        break;
    case HasChildrenRule::unchanged:
        break;
    }
    co_await _persistAndApply(std::move(result));
}

QCoro::Task<> AuthProvider::_persistAndApply(AuthResult result) {
    QPointer<AuthProvider> self(this);
    const QString role = storedName(result.role);
    // Saving comes first: if it throws, the status, role and user stay as they were and no signal
    // goes out. If the provider is destroyed meanwhile, the record is already stored for a later
    // restoreSession().
    co_await _storage.saveSession(result.accessToken, result.refreshToken, role, result.id, result.isSupervisor);
    if (!self)
        co_return;
    // Raised before changed() is emitted, so work started by a listener takes the new number,
    // while loads already under way see a mismatch and drop their results.
    ++_session;
    // The flag is stored as received but masked by role here, and restoreSession() applies the
    // same mask when reading it back.
    _isSupervisor = result.role == UserRole::teacher && result.isSupervisor;
    _role = result.role;
    _userId = result.id;
    _displayName = result.displayName;
    _status = AuthStatus::authenticated;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::logout() {
    QPointer<AuthProvider> self(this);
    try {
        co_await _auth.signOut();
    } catch (...) {
        // The local sign-out happens whatever the server said.
        qCInfo(lcAuth) << "the server's sign-out failed; signing out on this device all the same";
    }
    // Stands after the handler because C++ does not allow co_await inside a catch block. A storage
    // failure in here still reaches the caller.
    if (self)
        co_await _clearLocal();
}

QMetaObject::Connection AuthProvider::onUserChanged(QObject* context, std::function<void()> reset) {
    // The user a holder's data belongs to: none while nobody is signed in.
    const auto userOf = [this] {
        return _status == AuthStatus::authenticated ? std::optional(_userId.value_or(QString())) : std::nullopt;
    };
    // Kept behind a shared pointer because the lambda is not mutable and could not assign to a
    // plain captured copy.
    auto held = std::make_shared<std::optional<QString>>(userOf());
    return connect(this, &AuthProvider::changed, context, [held, userOf, reset = std::move(reset)] {
        const std::optional<QString> now = userOf();
        // changed() is also emitted for child updates, where the user is the same and nothing must
        // be reset.
        if (now == *held)
            return;
        // From none to "u1" there is nothing to forget, so no reset; "u1" to none resets, and so
        // does "u1" straight to "u2". The new user is recorded before reset() runs, so a nested
        // changed() compares against the current user.
        const bool ended = held->has_value();
        *held = now;
        if (ended)
            reset();
    });
}

QCoro::Task<> AuthProvider::handleSessionExpired() {
    // An unknown status also counts as not signed in, so an expiry before the restore has finished
    // leaves the stored session alone.
    if (_status == AuthStatus::authenticated)
        co_await _clearLocal();
}

QCoro::Task<> AuthProvider::_clearLocal() {
    QPointer<AuthProvider> self(this);
    // If the storage fails, the exception leaves here before any field changes, and the user stays
    // signed in in memory.
    co_await _storage.clearSession();
    if (!self)
        co_return;
    ++_session;
    _role.reset();
    _userId.reset();
    _displayName.reset();
    _activeChild.reset();
    // From here verifyOtpAndLogin() returns false until a new code is requested.
    _pendingPhone.reset();
    _isSupervisor = false;
    _hasChildren = true;
    _children.clear();
    _status = AuthStatus::unauthenticated;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::loadMyChildren() {
    if (_role != UserRole::parent)
        co_return;
    QPointer<AuthProvider> self(this);
    const int session = _session;
    QList<StudentChildModel> children = co_await _students.listMyChildren();
    // The list belongs to a session that has ended meanwhile.
    if (!self || session != _session)
        co_return;

    std::optional<StudentChildModel> active;
    // The selection is read after the wait, so a child picked while the list was loading is
    // respected. Matching by id takes the fresh copy: with B selected, [A, B] keeps B, [A, C]
    // falls back to A, and an empty list selects none.
    if (_activeChild) {
        for (const StudentChildModel& child : children) {
            if (child.id == _activeChild->id) {
                active = child;
                break;
            }
        }
    }
    if (!active && !children.isEmpty())
        active = children.first();
    // Moved only now, because the fallback above still reads the first child from the local list.
    _children = std::move(children);
    _activeChild = std::move(active);
    _hasChildren = !_children.isEmpty();
    Q_EMIT changed();
}

QCoro::Task<StudentChildModel> AuthProvider::createChild(QString curriculum, QString gender, QString gradeLevel,
                                                         QString guardianFullName, QString guardianRelation,
                                                         QString name, QString scholarshipCode) {
    QPointer<AuthProvider> self(this);
    const int session = _session;
    StudentChildModel child = co_await _students.createChild(curriculum, gender, gradeLevel, guardianFullName,
                                                             guardianRelation, name, scholarshipCode);
    // The child exists on the server, so the caller still receives it, but it is not added to a
    // different session's list.
    if (!self || session != _session)
        co_return child;
    _children.append(child);
    _activeChild = child;
    _hasChildren = true;
    Q_EMIT changed();
    co_return child;
}

QCoro::Task<> AuthProvider::regenerateAccessCode(StudentChildModel child) {
    QPointer<AuthProvider> self(this);
    const StudentChildModel renewed = co_await _students.regenerateAccessCode(child.id);
    if (!self)
        co_return;
    for (StudentChildModel& known : _children) {
        // Matched by the id that was sent, and only the code is copied over, so the other members
        // keep their local values. The selected child is a separate copy and needs its own update
        // below.
        if (known.id == child.id)
            known.dynamicAccessCode = renewed.dynamicAccessCode;
    }
    if (_activeChild && _activeChild->id == child.id)
        _activeChild->dynamicAccessCode = renewed.dynamicAccessCode;
    Q_EMIT changed();
}

void AuthProvider::setActiveChild(StudentChildModel child) {
    // Taken as given, without a lookup in _children; the next loadMyChildren() replaces it when
    // its id is not in the list.
    _activeChild = std::move(child);
    Q_EMIT changed();
}

void AuthProvider::applyForTesting(AuthStatus status, std::optional<UserRole> role, bool isSupervisor, bool hasChildren,
                                   std::optional<QString> displayName, QList<StudentChildModel> children) {
    ++_session;
    _status = status;
    _role = role;
    // The id is the same for every role, so switching between two authenticated roles does not
    // trigger onUserChanged() resets.
    _userId = role ? std::optional<QString>(QStringLiteral("test-user")) : std::nullopt;
    _isSupervisor = isSupervisor;
    _hasChildren = hasChildren;
    _displayName = std::move(displayName);
    // Must precede the move on the next line, which empties the parameter.
    _activeChild = children.isEmpty() ? std::nullopt : std::optional<StudentChildModel>(children.first());
    _children = std::move(children);
    Q_EMIT changed();
}
