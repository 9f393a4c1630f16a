/*
 * Drives an auth provider through sign-in, restore, log-out, session expiry and child handling,
 * against a fake HTTP server and a keychain kept in a map. A typical test registers the server's
 * answers, starts a spy on the changed signal, awaits one provider call, then compares the
 * provider's state, the number of signals and, where storage matters, the keychain. Answers must
 * be registered before the call that needs them, and the spy is made after the set-up calls so
 * that their signals are not counted. A new fixture replaces the old one before each run, so no
 * state passes from one test or data row to the next.
 */
#include "core/network/api_client.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/payloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest carries data columns as QVariant values, so the types used in addColumn and QFETCH are
// declared to the meta-type system. The macro specialises a Qt template and has to stand at global
// scope.
Q_DECLARE_METATYPE(UserRole)
Q_DECLARE_METATYPE(std::optional<UserRole>)
Q_DECLARE_METATYPE(AuthStatus)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

const QString kSessionKey = QString::fromLatin1(SecureStorageService::kSessionKey);

// Malformed text and JSON that is not an object both come back as an empty object, so a bad record
// shows up as a failed comparison and not as a crash.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

using Account = payloads::SignIn;
using payloads::child;

// Callers name just the fields a case depends on, through designated initialisers, and the
// remaining fields keep their defaults.
QJsonObject signInAnswer(const Account& account) {
    return payloads::envelope(account.data());
}

// The ways of signing in, each driven against the fake by `signIn` below.
enum class Way { otp, password, setPassword, reset, studentLogin, studentReset, accessCode };

// A new Way needs an entry here and a case in signIn. A missing entry gives no error: value()
// returns an empty string, and the answer is registered under an empty path.
const QMap<Way, QString> kPathOf{
    {Way::otp, u"/auth/otp/verify"_s},
    {Way::password, u"/auth/password/login"_s},
    {Way::setPassword, u"/auth/password"_s},
    {Way::reset, u"/auth/password/reset"_s},
    {Way::studentLogin, u"/auth/student/password/login"_s},
    {Way::studentReset, u"/auth/student/password/reset"_s},
    {Way::accessCode, u"/auth/access-code"_s},
};

} // namespace

// Declared here and not beside the enum, because the macro cannot be used inside the unnamed
// namespace.
Q_DECLARE_METATYPE(Way)

class TestAuthProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _f;

    // These accessors go through _f on each call, so they follow the fixture when logout swaps it.
    // A reference taken before such a swap must not be used after it.
    AuthProvider& auth() { return *_f->auth; }
    HttpFake& server() { return _f->server; }
    QMap<QString, QString>& keychain() { return _f->keychain.values; }
    // Reads the keychain text directly and not through the provider, so a comparison sees what was
    // really written.
    QJsonObject stored() { return parse(keychain().value(kSessionKey).toUtf8()); }

    // Registers the answer and sends nothing; signIn makes the request and has to come afterwards
    // with the same way.
    void answerSignIn(Way way, const Account& account) {
        server().onJson("POST", kPathOf.value(way), 200, signInAnswer(account));
    }
    // Calls that report failure by exception are just awaited, while those that return a bool are
    // wrapped in QVERIFY. By default a failed QVERIFY leaves this helper and not the calling test,
    // which then goes on to its own comparisons.
    void signIn(Way way) {
        switch (way) {
        case Way::otp:
            // Verifying takes no phone argument and relies on the phone remembered from a code
            // request that succeeded, so the request comes first. Its answer is registered here
            // because answerSignIn covers the verify path alone.
            server().onJson("POST", u"/auth/otp/send"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
            awaitTask(auth().sendOtp(u"771000001"_s, OtpPurpose::login));
            QVERIFY(awaitTask(auth().verifyOtpAndLogin(u"123456"_s, OtpPurpose::login)));
            return;
        case Way::password:
            return awaitTask(auth().loginWithPassword(u"771000001"_s, u"pw"_s));
        case Way::setPassword:
            return awaitTask(auth().setPassword(u"new-password"_s));
        case Way::reset:
            return awaitTask(auth().resetPassword(u"771000001"_s, u"123456"_s, u"new-password"_s));
        case Way::studentLogin:
            return awaitTask(auth().studentPasswordLogin(u"QRV-1"_s, u"pw"_s));
        case Way::studentReset:
            return awaitTask(auth().studentPasswordReset(u"482913"_s, u"pw"_s));
        case Way::accessCode:
            QVERIFY(awaitTask(auth().redeemStudentAccessCode(u"482913"_s)));
            return;
        }
    }
    // An empty account signs in as a parent, which failedClearKeepsTheSession confirms by
    // comparing the role.
    void signInAs(const Account& account) {
        answerSignIn(Way::password, account);
        signIn(Way::password);
    }
    // The sign-in has to come before the load: loadMyChildren sends no request for a teacher, as
    // loadChildrenOnlyForParents shows, so the parent role must already be in place.
    void signInParentWithChildren(const QJsonArray& children) {
        signInAs({});
        server().onJson("GET", u"/students/me"_s, 200, QJsonObject{{u"data"_s, children}});
        awaitTask(auth().loadMyChildren());
    }

private Q_SLOTS:
    // QTest calls init and cleanup around each data row as well as around plain tests, so rows of
    // one table do not see each other's keychain or session.
    void init() { _f = std::make_unique<AuthFixture>(); }
    void cleanup() { _f.reset(); }

    // Before a restore the status is unknown, which is distinct from unauthenticated, and
    // hasChildren starts as true although no list has been loaded.
    void initialState() {
        QCOMPARE(auth().status(), AuthStatus::unknown);
        QCOMPARE(auth().role(), std::nullopt);
        QCOMPARE(auth().hasChildren(), true);
        QCOMPARE(auth().isSupervisor(), false);
    }

    // A record restores a session when it has an access token, a user id and a known role in lower
    // case. If one of these is absent or the role is not recognised, the result is a normal
    // signed-out state and no exception.
    void restore_data() {
        QTest::addColumn<QString>("record"); // the stored text; "none": no entry at all
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<bool>("isSupervisor");
        const std::optional<UserRole> none;
        QTest::newRow("no entry") << u"none"_s << AuthStatus::unauthenticated << none << false;
        QTest::newRow("signed out") << u"{}"_s << AuthStatus::unauthenticated << none << false;
        QTest::newRow("no access token") << uR"({"role": "parent", "userId": "u1"})"_s << AuthStatus::unauthenticated
                                         << none << false;
        QTest::newRow("no user id") << uR"({"accessToken": "a", "role": "parent"})"_s << AuthStatus::unauthenticated
                                    << none << false;
        QTest::newRow("parent") << uR"({"accessToken": "a", "role": "parent", "userId": "u1"})"_s
                                << AuthStatus::authenticated << std::optional(UserRole::parent) << false;
        QTest::newRow("supervising teacher")
            << uR"({"accessToken": "a", "role": "teacher", "userId": "u1", "isSupervisor": true})"_s
            << AuthStatus::authenticated << std::optional(UserRole::teacher) << true;
        // The text "true" is not the JSON value true: the session is still restored, but the
        // supervisor flag reads as false.
        QTest::newRow("flag as text")
            << uR"({"accessToken": "a", "role": "teacher", "userId": "u1", "isSupervisor": "true"})"_s
            << AuthStatus::authenticated << std::optional(UserRole::teacher) << false;
        QTest::newRow("flag on a parent")
            << uR"({"accessToken": "a", "role": "parent", "userId": "u1", "isSupervisor": true})"_s
            << AuthStatus::authenticated << std::optional(UserRole::parent) << false;
        // The flag counts for the teacher role alone, so even an account whose role is supervisor
        // reports isSupervisor as false.
        QTest::newRow("flag on a supervisor")
            << uR"({"accessToken": "a", "role": "supervisor", "userId": "u1", "isSupervisor": true})"_s
            << AuthStatus::authenticated << std::optional(UserRole::supervisor) << false;
        // Stored roles are lower case while the server sends upper case. "PARENT" is therefore
        // unknown to the restore, and the user ends up signed out.
        QTest::newRow("server form of the role") << uR"({"accessToken": "a", "role": "PARENT", "userId": "u1"})"_s
                                                 << AuthStatus::unauthenticated << none << false;
        QTest::newRow("unknown role") << uR"({"accessToken": "a", "role": "admin", "userId": "u1"})"_s
                                      << AuthStatus::unauthenticated << none << false;
    }
    void restore() {
        QFETCH(QString, record);
        QFETCH(AuthStatus, status);
        QFETCH(std::optional<UserRole>, role);
        QFETCH(bool, isSupervisor);
        // The word none is a marker of this table and is not written to the keychain, so the first
        // row tests a missing entry, as opposed to the empty object of the second.
        if (record != u"none"_s)
            keychain().insert(kSessionKey, record);
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().restoreSession());
        // One signal is expected even when no session is found, since the status still moves from
        // unknown to unauthenticated.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth().status(), status);
        QCOMPARE(auth().role(), role);
        QCOMPARE(auth().isSupervisor(), isSupervisor);
        if (role)
            QCOMPARE(auth().userId(), u"u1"_s);
        // The name is not part of the stored record, so it is empty after a restore even when the
        // session itself came back.
        QCOMPARE(auth().displayName(), std::nullopt);
        QCOMPARE(auth().hasChildren(), true);
    }

    // Fields of the wrong type are treated differently from absent ones. A record without
    // accessToken restores as signed out, but one with the number 5 there throws, as do a null
    // role and text that is not JSON.
    void restoreFailures_data() {
        QTest::addColumn<QString>("record");
        QTest::newRow("access token number") << uR"({"accessToken": 5, "role": "parent", "userId": "u1"})"_s;
        QTest::newRow("role null") << uR"({"accessToken": "a", "role": null, "userId": "u1"})"_s;
        QTest::newRow("user id number") << uR"({"accessToken": "a", "role": "parent", "userId": 1})"_s;
        QTest::newRow("not JSON") << u"{broken"_s;
    }
    void restoreFailures() {
        QFETCH(QString, record);
        keychain().insert(kSessionKey, record);
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(auth().restoreSession()));
        // A restore that throws leaves the status at unknown and sends no signal, so the caller
        // has to handle the exception to move on.
        QCOMPARE(auth().status(), AuthStatus::unknown);
        QCOMPARE(changed.size(), 0);
    }

    // For the first eight rows a parent takes the answered flag, an absent flag counts as true,
    // and other roles get true. Their before value is the opposite of after, so a value left over
    // from earlier cannot pass. For example, a parent starting at true and answered with false
    // must end at false.
    void signInHasChildren_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<bool>>("answered");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        const std::optional<bool> no(false);
        const std::optional<bool> absent;
        QTest::newRow("code, parent without children") << Way::otp << u"PARENT"_s << no << true << false;
        QTest::newRow("code, parent, flag absent") << Way::otp << u"PARENT"_s << absent << false << true;
        QTest::newRow("code, teacher") << Way::otp << u"TEACHER"_s << no << false << true;
        QTest::newRow("password, parent") << Way::password << u"PARENT"_s << no << true << false;
        QTest::newRow("password, supervisor") << Way::password << u"SUPERVISOR"_s << no << false << true;
        QTest::newRow("set password, parent") << Way::setPassword << u"PARENT"_s << no << true << false;
        QTest::newRow("reset, parent") << Way::reset << u"PARENT"_s << no << true << false;
        QTest::newRow("access code") << Way::accessCode << u"STUDENT"_s << no << false << true;
        // The student login and student reset leave hasChildren alone. The answer carries the
        // opposite of the starting value in these rows, so a provider that copied it would fail:
        // starting at false and answered with true, the result stays false.
        QTest::newRow("student login keeps false")
            << Way::studentLogin << u"STUDENT"_s << std::optional(true) << false << false;
        QTest::newRow("student login keeps true") << Way::studentLogin << u"STUDENT"_s << no << true << true;
        QTest::newRow("student reset keeps false")
            << Way::studentReset << u"STUDENT"_s << std::optional(true) << false << false;
    }
    void signInHasChildren() {
        QFETCH(Way, way);
        QFETCH(QString, role);
        QFETCH(std::optional<bool>, answered);
        QFETCH(bool, before);
        QFETCH(bool, after);
        // Plants the starting value of hasChildren directly. This happens before the spy is made,
        // so whatever it signals is not counted.
        auth().applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, before);
        answerSignIn(way, {.role = role, .hasChildren = answered});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        signIn(way);
        // The code sign-in makes two provider calls but still gives one signal, because requesting
        // the code does not notify.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
        QCOMPARE(auth().role(), userRoleFromServer(role));
        QCOMPARE(auth().hasChildren(), after);
    }

    // The record keeps the server's flag; the holder honours it for teachers only.
    void signInStoresTheSession_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("isSupervisor");
        QTest::newRow("supervising teacher") << u"TEACHER"_s << true << true;
        QTest::newRow("teacher") << u"TEACHER"_s << false << false;
        QTest::newRow("parent with the flag") << u"PARENT"_s << true << false;
        QTest::newRow("supervisor with the flag") << u"SUPERVISOR"_s << true << false;
    }
    void signInStoresTheSession() {
        QFETCH(QString, role);
        QFETCH(bool, flag);
        QFETCH(bool, isSupervisor);
        // The id runs through the whole answer: u7 gives the tokens a-u7 and r-u7 and a name
        // ending in u7, so mixed-up fields would be noticed.
        signInAs({.role = role, .id = u"u7"_s, .isSupervisor = flag});
        QCOMPARE(auth().isSupervisor(), isSupervisor);
        QCOMPARE(auth().userId(), u"u7"_s);
        QCOMPARE(auth().displayName(), u"اسم u7"_s);
        // The whole object is compared, so an extra key such as the name would fail too. The role
        // is expected in lower case, TEACHER becoming teacher, since that is the form the restore
        // accepts.
        const QJsonObject expected{{u"accessToken"_s, u"a-u7"_s},
                                   {u"refreshToken"_s, u"r-u7"_s},
                                   {u"role"_s, role.toLower()},
                                   {u"userId"_s, u"u7"_s},
                                   {u"isSupervisor"_s, flag}};
        QCOMPARE(stored(), expected);

        // What was stored comes back after a restart, apart from the name.
        AuthProvider restarted(*_f->authService, _f->storage, *_f->studentsService);
        // The second provider shares the storage but starts with its own empty state, so the
        // values compared below can only have come from the keychain.
        awaitTask(restarted.restoreSession());
        QCOMPARE(restarted.status(), AuthStatus::authenticated);
        QCOMPARE(restarted.role(), auth().role());
        QCOMPARE(restarted.userId(), u"u7"_s);
        QCOMPARE(restarted.isSupervisor(), isSupervisor);
        QCOMPARE(restarted.displayName(), std::nullopt);
    }

    void failedSaveLeavesTheStateUnchanged() {
        // Moves the status from unknown to unauthenticated first, so the comparison after the
        // failed sign-in has a definite state to return to.
        awaitTask(auth().restoreSession());
        answerSignIn(Way::password, {.hasChildren = false});
        // Armed after the restore and just before the sign-in, so that the write which fails is
        // the one that saves the new session.
        _f->keychain.failNext(u"write"_s);
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException,
                                 awaitTask(auth().loginWithPassword(u"771000001"_s, u"pw"_s)));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(auth().role(), std::nullopt);
        QCOMPARE(auth().userId(), std::nullopt);
        QCOMPARE(auth().displayName(), std::nullopt);
        QVERIFY(!keychain().contains(kSessionKey));
        // Set from the result before the storing step, as the rule says.
        QCOMPARE(auth().hasChildren(), false);
    }

    // The two rows are refused in different places. The administration account gets a successful
    // answer from the server and is turned away by the client, while the wrong password is
    // rejected by the server.
    void refusedSignInStoresNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("message");
        QTest::newRow("administration account")
            << 200 << u"ADMIN"_s << u"استخدم برنامج الإدارة أو المالية لهذا الحساب"_s;
        QTest::newRow("wrong password") << 401 << u"PARENT"_s << u"رقم الهاتف أو كلمة المرور غير صحيحة."_s;
    }
    void refusedSignInStoresNothing() {
        QFETCH(int, status);
        QFETCH(QString, role);
        QFETCH(QString, message);
        // Starts from a working teacher session, so the test can show that a refused attempt
        // leaves both the old record and the old user in place.
        signInAs({.role = u"TEACHER"_s, .id = u"t1"_s});
        const QString before = keychain().value(kSessionKey);
        if (status == 200)
            answerSignIn(Way::password, {.role = role, .id = u"x1"_s});
        else
            server().onJson("POST", u"/auth/password/login"_s, status, QJsonObject{{u"message"_s, message}});
        // Drops the entries left by the first sign-in, so an empty log at the end means the
        // refused attempt did not touch the keychain.
        _f->keychain.log.clear();
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        // Caught by hand because the status code and the message are checked, not just the
        // exception type.
        try {
            awaitTask(auth().loginWithPassword(u"774000001"_s, u"pw"_s));
            QFAIL("the sign-in went through");
        } catch (const ApiException& e) {
            // A 200 answer for the ADMIN role surfaces as 403 raised on the client side; the 401
            // of the other row is passed on unchanged.
            QCOMPARE(e.statusCode(), status == 200 ? 403 : status);
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(_f->keychain.log, QStringList());
        QCOMPARE(keychain().value(kSessionKey), before);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(auth().role(), UserRole::teacher);
        QCOMPARE(auth().userId(), u"t1"_s);
    }

    void codeSignInNeedsARequestedCode() {
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        // With no remembered phone the call returns false without throwing and sends no request.
        QCOMPARE(awaitTask(auth().verifyOtpAndLogin(u"123456"_s, OtpPurpose::login)), false);
        QVERIFY(server().requests.isEmpty());

        // A refused code request does not remember the phone either.
        server().onJson("POST", u"/auth/otp/send"_s, 404, QJsonObject{{u"message"_s, u"لا يوجد حساب"_s}});
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(auth().sendOtp(u"771000009"_s, OtpPurpose::login)));
        QCOMPARE(auth().pendingPhone(), std::nullopt);
        QCOMPARE(awaitTask(auth().verifyOtpAndLogin(u"123456"_s, OtpPurpose::login)), false);
        QCOMPARE(changed.size(), 0);
    }

    // Requesting a code stores the phone silently: pendingPhone is set, yet the signal count stays
    // at zero until verification succeeds.
    void codeSignInUsesThePendingPhone() {
        server().onJson("POST", u"/auth/otp/send"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
        answerSignIn(Way::otp, {.role = u"TEACHER"_s});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().sendOtp(u"772000001"_s, OtpPurpose::register_));
        QCOMPARE(auth().pendingPhone(), u"772000001"_s);
        QCOMPARE(changed.size(), 0);
        QVERIFY(awaitTask(
            auth().verifyOtpAndLogin(u"123456"_s, OtpPurpose::register_, u"ads"_s, std::nullopt, UserRole::teacher)));
        // The phone was not passed to the verify call, so finding it in the recorded request
        // proves it was taken from pendingPhone. The role goes out in the server's upper-case
        // form.
        const QJsonObject body = server().requestsTo("POST", u"/auth/otp/verify"_s).last().json().toObject();
        QCOMPARE(body.value(u"phone"_s).toString(), u"772000001"_s);
        QCOMPARE(body.value(u"role"_s).toString(), u"TEACHER"_s);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
    }

    // A 200 answer without any account data means the code matched nobody. The call returns false,
    // with no exception, no signal and nothing stored.
    void accessCodeWithoutAccount() {
        awaitTask(auth().restoreSession());
        server().onJson("POST", u"/auth/access-code"_s, 200, QJsonObject{});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        QCOMPARE(awaitTask(auth().redeemStudentAccessCode(u"000000"_s)), false);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        QVERIFY(!keychain().contains(kSessionKey));
    }

    // Every row expects the same outcome: the user is signed out locally whatever the server says.
    // The value 0 is not an HTTP status but marks a server that does not reply.
    void logout_data() {
        QTest::addColumn<int>("serverStatus");
        QTest::newRow("server agrees") << 200;
        QTest::newRow("server fails") << 500;
        QTest::newRow("server unreachable") << 0;
    }
    void logout() {
        QFETCH(int, serverStatus);
        // The time-outs are given when the fixture is built, so it is replaced before anything
        // else is set up. Answers or sign-ins made earlier would be lost with the old one.
        if (serverStatus == 0) // the client gives up on a silent server after its time-outs
            _f = std::make_unique<AuthFixture>(ApiClient::Timing{.connect = 100ms, .receive = 100ms});
        // Requests a code and loads a child so that the phone, the list and the selection have all
        // been filled before log-out is expected to empty them.
        server().onJson("POST", u"/auth/otp/send"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
        awaitTask(auth().sendOtp(u"771000001"_s, OtpPurpose::login));
        signInParentWithChildren({child(u"c1"_s)});
        if (serverStatus == 0) {
            server().on("POST", u"/auth/logout"_s, [](const HttpFake::Request&) {
                HttpFake::Reply reply;
                // The reply is withheld for good, so the log-out request ends through the 100 ms
                // receive time-out.
                reply.never = true;
                return reply;
            });
        } else {
            server().onJson("POST", u"/auth/logout"_s, serverStatus, QJsonObject{{u"data"_s, QJsonObject{}}});
        }
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().logout());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(auth().role(), std::nullopt);
        QCOMPARE(auth().userId(), std::nullopt);
        QCOMPARE(auth().displayName(), std::nullopt);
        QCOMPARE(auth().pendingPhone(), std::nullopt);
        QCOMPARE(auth().activeChild(), std::nullopt);
        QVERIFY(auth().children().isEmpty());
        QCOMPARE(auth().hasChildren(), true);
        // Log-out overwrites the record with an empty object and does not remove the entry. The
        // "signed out" row of restore shows that this text reads as unauthenticated.
        QCOMPARE(keychain().value(kSessionKey), u"{}"_s);
    }

    // A storage failure is handled unlike a server failure: it reaches the caller, and the session
    // stays as it was. Clearing memory before the write succeeded would show a signed-out user
    // whose record still restores.
    void failedClearKeepsTheSession() {
        signInAs({});
        server().onJson("POST", u"/auth/logout"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
        _f->keychain.failNext(u"write"_s);
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException, awaitTask(auth().logout()));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
        QCOMPARE(auth().role(), UserRole::parent);
    }

    // Expiry acts on an authenticated holder alone. In the other two states it must neither signal
    // nor touch the keychain.
    void sessionExpiry_data() {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<bool>("clears");
        QTest::newRow("signed in") << AuthStatus::authenticated << true;
        QTest::newRow("signed out") << AuthStatus::unauthenticated << false;
        QTest::newRow("not restored yet") << AuthStatus::unknown << false;
    }
    void sessionExpiry() {
        QFETCH(AuthStatus, status);
        QFETCH(bool, clears);
        // Role, supervisor flag and name are planted even for the signed-out rows, so an unwanted
        // clear would be visible there.
        auth().applyForTesting(status, UserRole::teacher, true, true, u"خالد"_s);
        _f->keychain.log.clear();
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().handleSessionExpired());
        QCOMPARE(changed.size(), clears ? 1 : 0);
        QCOMPARE(auth().status(), clears ? AuthStatus::unauthenticated : status);
        QCOMPARE(auth().role(), clears ? std::nullopt : std::optional(UserRole::teacher));
        QCOMPARE(auth().isSupervisor(), !clears);
        QCOMPARE(_f->keychain.log.isEmpty(), !clears);
    }

    // The client's session-expired callback, bound as at start-up, signs the holder out.
    void expiredSessionThroughTheClient() {
        signInAs({});
        _f->api->onSessionExpired = [this] { auth().handleSessionExpired(); };
        server().onJson("GET", u"/me"_s, 401, QJsonObject{});
        server().onJson("POST", u"/auth/refresh"_s, 401, QJsonObject{});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(_f->api->get(u"/me"_s)));
        // The callback starts the sign-out without awaiting it, so it may finish after the request
        // has already thrown. This check runs the event loop until the status changes or the wait
        // times out.
        QTRY_COMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(changed.size(), 1);
    }

    void loadChildrenOnlyForParents() {
        signInAs({.role = u"TEACHER"_s});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().loadMyChildren());
        // The count shows that a teacher's call returns before any request is made, not that an
        // answer was ignored.
        QCOMPARE(server().count("GET", u"/students/me"_s), 0);
        QCOMPARE(changed.size(), 0);
    }

    // The selection is matched by id and falls back to the first child of the new list. With c2
    // selected and c3, c1 reloaded, the result is c3, although c1 was the first child before.
    void loadChildrenSelection_data() {
        QTest::addColumn<QStringList>("reloaded");
        QTest::addColumn<QString>("active"); // empty: none
        QTest::newRow("selected child still there") << QStringList{u"c1"_s, u"c2"_s, u"c3"_s} << u"c2"_s;
        QTest::newRow("selected child gone") << QStringList{u"c3"_s, u"c1"_s} << u"c3"_s;
        QTest::newRow("no children left") << QStringList{} << QString();
    }
    void loadChildrenSelection() {
        QFETCH(QStringList, reloaded);
        QFETCH(QString, active);
        signInParentWithChildren({child(u"c1"_s), child(u"c2"_s)});
        QCOMPARE(auth().activeChild()->id, u"c1"_s);
        // Selects the second child, because the first is chosen by default and could not show
        // whether the selection was really kept.
        auth().setActiveChild(auth().children().at(1));

        QJsonArray list;
        // Gives each reloaded child a new code, such as new-c2, so an old copy can be told from
        // the reloaded record.
        for (const QString& id : reloaded)
            list.append(child(id, u"new-"_s + id));
        server().onJson("GET", u"/students/me"_s, 200, QJsonObject{{u"data"_s, list}});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().loadMyChildren());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth().children().size(), reloaded.size());
        QCOMPARE(auth().hasChildren(), !reloaded.isEmpty());
        // A mismatch ends the test here, so the dereferences below are reached with a value
        // present.
        QCOMPARE(auth().activeChild().has_value(), !active.isEmpty());
        if (!active.isEmpty()) {
            QCOMPARE(auth().activeChild()->id, active);
            // The selection is the reloaded record, not the old copy.
            QCOMPARE(auth().activeChild()->dynamicAccessCode, u"new-"_s + active);
        }
    }

    // The answer is held back for 100 ms while the log-out completes, so the list arrives after
    // its session has ended. It must then be ignored, or one user's children would appear in the
    // next state.
    void childrenOfAnEndedSessionAreDropped() {
        signInAs({});
        server().on("GET", u"/students/me"_s, [](const HttpFake::Request&) {
            auto reply = HttpFake::data(QJsonArray{child(u"c1"_s)});
            reply.delay = 100ms;
            return reply;
        });
        server().onJson("POST", u"/auth/logout"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
        // Started but not awaited, so the load is still in flight when log-out begins. The task is
        // kept and awaited afterwards, so the checks run once the late answer has been dealt with.
        auto load = auth().loadMyChildren();
        awaitTask(auth().logout());
        awaitTask(std::move(load));
        QVERIFY(auth().children().isEmpty());
        QCOMPARE(auth().activeChild(), std::nullopt);
        QCOMPARE(auth().hasChildren(), true);
    }

    // Signing in with hasChildren false makes the change visible: one create call adds the child,
    // selects it and turns the flag to true, with a single signal and no reload of the list.
    void createChildAddsAndSelects() {
        signInAs({.hasChildren = false});
        QCOMPARE(auth().hasChildren(), false);
        server().onJson("POST", u"/students"_s, 201, QJsonObject{{u"data"_s, child(u"c5"_s, u"615204"_s)}});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        const StudentChildModel created =
            awaitTask(auth().createChild(u"يمني"_s, u"ذكر"_s, u"7"_s, u"أحمد"_s, u"FATHER"_s, u"يوسف"_s, QString()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(created.id, u"c5"_s);
        QCOMPARE(auth().children(), QList<StudentChildModel>{created});
        QCOMPARE(auth().activeChild(), created);
        QCOMPARE(auth().hasChildren(), true);
    }

    void failedCreateChangesNothing() {
        signInAs({.hasChildren = false});
        server().onJson("POST", u"/students"_s, 400, QJsonObject{{u"message"_s, u"كود المنحة الدراسية غير صالح."_s}});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        // The bad code is refused by the server, and the list, the flag and the signal count must
        // all stay as they were after sign-in.
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(auth().createChild(u"يمني"_s, u"ذكر"_s, u"7"_s, u"أحمد"_s,
                                                                            u"FATHER"_s, u"يوسف"_s, u"BAD"_s)));
        QCOMPARE(changed.size(), 0);
        QVERIFY(auth().children().isEmpty());
        QCOMPARE(auth().hasChildren(), false);
    }

    // The new code has to reach both the list entry and the selected child. Here c2 goes from
    // 222222 to 909090 in both places, while c1 keeps 111111 and the order of the list does not
    // change.
    void regenerateReplacesTheCode() {
        signInParentWithChildren({child(u"c1"_s, u"111111"_s), child(u"c2"_s, u"222222"_s)});
        auth().setActiveChild(auth().children().at(1));
        server().onJson("POST", u"/students/c2/regenerate-code"_s, 200,
                        QJsonObject{{u"data"_s, child(u"c2"_s, u"909090"_s)}});
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        awaitTask(auth().regenerateAccessCode(auth().children().at(1)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth().children().at(1).dynamicAccessCode, u"909090"_s);
        QCOMPARE(auth().children().at(0).dynamicAccessCode, u"111111"_s);
        QCOMPARE(auth().activeChild()->dynamicAccessCode, u"909090"_s);
    }

    // Start-up gives up waiting for the restore without telling anyone: nobody listens yet.
    void settingTheStatusDoesNotNotify() {
        QSignalSpy changed(&auth(), &AuthProvider::changed);
        auth().setStatus(AuthStatus::unauthenticated);
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        QCOMPARE(changed.size(), 0);
    }
};

// Supplies a QCoreApplication, whose event loop runs the timers and delayed replies without
// needing a display. The generated moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestAuthProvider)
#include "tst_auth_provider.moc"
