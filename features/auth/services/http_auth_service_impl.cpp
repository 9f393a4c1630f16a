/*
 * Turns each account operation into one POST through the shared ApiClient and reads the answer
 * into a typed result. Answers that carry an account go through _parseAuthResult(), which checks
 * the role first and then collects the members. Operations differ in what an answer without data
 * means: an ApiFormatError in _signIn(), an ApiException when verifying a code, none when
 * redeeming an access code, and default values when sending a code. Nothing is stored here; the
 * ApiClient is held by reference and must outlive this object and its running coroutines.
 */
#include "features/auth/services/http_auth_service_impl.h"

#include "core/network/api_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_numbers.h"

#include <QCoreApplication>

namespace {

// Coroutine bodies below use only these namespace-level constants (no QStringLiteral inside coroutines).
const QString kOtpSendPath = QStringLiteral("/auth/otp/send");
const QString kOtpVerifyPath = QStringLiteral("/auth/otp/verify");
const QString kPasswordLoginPath = QStringLiteral("/auth/password/login");
const QString kPasswordPath = QStringLiteral("/auth/password");
const QString kPasswordResetPath = QStringLiteral("/auth/password/reset");
const QString kStudentLoginPath = QStringLiteral("/auth/student/password/login");
const QString kStudentResetPath = QStringLiteral("/auth/student/password/reset");
const QString kAccessCodePath = QStringLiteral("/auth/access-code");
const QString kLogoutPath = QStringLiteral("/auth/logout");

const QString kPhone = QStringLiteral("phone");
const QString kPurpose = QStringLiteral("purpose");
const QString kCode = QStringLiteral("code");
const QString kPassword = QStringLiteral("password");
const QString kRole = QStringLiteral("role");
const QString kReferralCode = QStringLiteral("referralCode");
const QString kOnboardingSource = QStringLiteral("onboardingSource");
const QString kAcademicId = QStringLiteral("academicId");

constexpr int kDefaultOtpMinutes = 5;

ApiException emptyResponse() {
    return ApiException(ApiException::Kind::malformedAnswer, std::nullopt,
                        QCoreApplication::translate("AuthService", "استجابة فارغة من الخادم"));
}

// Administration and finance accounts sign in here too, but this program does not serve them.
ApiException unservedRole() {
    return ApiException(ApiException::Kind::refused, 403,
                        QCoreApplication::translate("AuthService", "استخدم برنامج الإدارة أو المالية لهذا الحساب"));
}

// A whole number from a JSON number member; a decimal is truncated, a number beyond int's range held at its end.
std::optional<int> wholeNumber(const QJsonObject& data, const char* key) {
    const std::optional<double> value = jsonfield::optionalNumber(data, key);
    if (!value)
        return std::nullopt;
    return jsonnumber::truncatedInt(*value);
}

// Seconds win over minutes when both are present. With only expiresInMinutes 10 the result is 600
// seconds; with neither member, 5 * 60 = 300, the same as OtpSendResult's own default.
OtpSendResult parseOtpSend(const std::optional<QJsonObject>& data) {
    const QJsonObject object = data.value_or(QJsonObject{});
    const int minutes = wholeNumber(object, "expiresInMinutes").value_or(kDefaultOtpMinutes);
    OtpSendResult result;
    result.expiresInSeconds = wholeNumber(object, "expiresInSeconds").value_or(jsonnumber::clampedProduct(minutes, 60));
    result.alreadyActive = jsonfield::isTrue(object, "alreadyActive");
    return result;
}

} // namespace

HttpAuthServiceImpl::HttpAuthServiceImpl(ApiClient& api)
    : _api(api) {}

AuthResult HttpAuthServiceImpl::_parseAuthResult(const QJsonObject& data) {
    const QJsonObject user = jsonfield::requireObject(data, "user");
    // The match is case-sensitive, so "PARENT" is served while "parent" is refused like an unknown
    // role.
    const std::optional<UserRole> role = userRoleFromServer(jsonfield::requireString(user, "role"));
    // Administration and finance accounts have their own programs; refuse before any token is touched.
    if (!role)
        throw unservedRole();
    const QJsonObject tokens = jsonfield::requireObject(data, "tokens");

    AuthResult result;
    result.role = *role;
    result.id = jsonfield::requireString(user, "id");
    result.displayName = jsonfield::requireString(user, "displayName");
    result.accessToken = jsonfield::requireString(tokens, "accessToken");
    result.refreshToken = jsonfield::requireString(tokens, "refreshToken");
    result.isSupervisor = jsonfield::optionalBool(user, "isSupervisor", false);
    // Read from the top level of the data, beside "user", whereas isSupervisor is read from inside
    // "user".
    result.hasChildren = jsonfield::optionalBool(data, "hasChildren", true);
    jsonfield::optionalBool(data, "isNewUser", false); // checked, not used
    return result;
}

// Shared by the password sign-ins and resets. Path and body are taken by value, so the coroutine
// frame owns them while the request is pending and the caller's copies may go away.
QCoro::Task<AuthResult> HttpAuthServiceImpl::_signIn(QString path, QJsonObject body) {
    const std::optional<QJsonObject> data = co_await _api.post(path, body);
    if (!data)
        throw ApiFormatError("Sign-in response without data");
    co_return _parseAuthResult(*data);
}

// An answer without data still counts as success here: parseOtpSend() then works on an empty
// object and reports a lifetime of 300 seconds.
QCoro::Task<OtpSendResult> HttpAuthServiceImpl::sendOtp(QString phone, OtpPurpose purpose) {
    QJsonObject body;
    body.insert(kPhone, phone);
    body.insert(kPurpose, wireName(purpose));
    const std::optional<QJsonObject> data = co_await _api.post(kOtpSendPath, body);
    co_return parseOtpSend(data);
}

// Does not go through _signIn(), because missing data must surface here as an ApiException with a
// translated message instead of an ApiFormatError.
QCoro::Task<AuthResult> HttpAuthServiceImpl::verifyOtpAndLogin(QString phone, QString code, OtpPurpose purpose,
                                                               std::optional<QString> onboardingSource,
                                                               std::optional<QString> referralCode,
                                                               std::optional<UserRole> role) {
    QJsonObject body;
    body.insert(kPhone, phone);
    body.insert(kCode, code);
    body.insert(kPurpose, wireName(purpose));
    // For a login these three arguments are ignored even when the caller passes them.
    if (purpose == OtpPurpose::register_) {
        if (role)
            body.insert(kRole, wireName(*role));
        // An empty text is treated like none, so the member is left out of the body instead of
        // being sent as "".
        if (referralCode && !referralCode->isEmpty())
            body.insert(kReferralCode, *referralCode);
        if (onboardingSource && !onboardingSource->isEmpty())
            body.insert(kOnboardingSource, *onboardingSource);
    }
    const std::optional<QJsonObject> data = co_await _api.post(kOtpVerifyPath, body);
    if (!data)
        throw emptyResponse();
    co_return _parseAuthResult(*data);
}

QCoro::Task<AuthResult> HttpAuthServiceImpl::loginWithPassword(QString phone, QString password) {
    QJsonObject body;
    body.insert(kPhone, phone);
    body.insert(kPassword, password);
    co_return co_await _signIn(kPasswordLoginPath, body);
}

// The body names no account, only the new password. The answer is read as a full sign-in, so the
// caller gets new tokens to apply.
QCoro::Task<AuthResult> HttpAuthServiceImpl::setPassword(QString password) {
    QJsonObject body;
    body.insert(kPassword, password);
    co_return co_await _signIn(kPasswordPath, body);
}

QCoro::Task<AuthResult> HttpAuthServiceImpl::resetPassword(QString phone, QString code, QString password) {
    QJsonObject body;
    body.insert(kPhone, phone);
    body.insert(kCode, code);
    body.insert(kPassword, password);
    co_return co_await _signIn(kPasswordResetPath, body);
}

QCoro::Task<AuthResult> HttpAuthServiceImpl::studentPasswordLogin(QString academicId, QString password) {
    QJsonObject body;
    // Typed ids are normalised before sending: " ab12 " goes out as "AB12". The password is sent
    // exactly as typed.
    body.insert(kAcademicId, academicId.trimmed().toUpper());
    body.insert(kPassword, password);
    co_return co_await _signIn(kStudentLoginPath, body);
}

QCoro::Task<AuthResult> HttpAuthServiceImpl::studentPasswordReset(QString code, QString password) {
    QJsonObject body;
    // Only the surrounding spaces go; unlike the academic id above, the code keeps its letter
    // case.
    body.insert(kCode, code.trimmed());
    body.insert(kPassword, password);
    co_return co_await _signIn(kStudentResetPath, body);
}

QCoro::Task<std::optional<AuthResult>> HttpAuthServiceImpl::redeemStudentAccessCode(QString code) {
    QJsonObject body;
    body.insert(kCode, code);
    const std::optional<QJsonObject> data = co_await _api.post(kAccessCodePath, body);
    // No data is an ordinary outcome here, not an error. When data is present, _parseAuthResult()
    // can still throw, for example for a role that is not served.
    if (!data)
        co_return std::nullopt;
    co_return _parseAuthResult(*data);
}

// The answer is discarded. A failure is passed on as an exception, and AuthProvider::logout() is
// the caller that absorbs it.
QCoro::Task<> HttpAuthServiceImpl::signOut() {
    co_await _api.post(kLogoutPath);
}
