// AuthProvider over the real services, the real ApiClient and SecureStorageService against the platform
// stand-in: every way of signing in, the children of a parent, the refused administration account.
#include "core/network/api_client.h"
#include "engine/channel_names.h"
#include "features/auth/services/http_auth_service_impl.h"
#include "features/auth/state/auth_provider.h"
#include "features/students/services/http_students_service_impl.h"
#include "tests/support/await_task.h"
#include "tests/support/standin.h"

#include <QJsonDocument>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kDemoPassword = u"demo-pass-2025"_s;
const QString kOtp = u"123456"_s;
// Taken from the storage service, so the tests read the same keychain entry that the service
// writes.
const QString kSessionKey = QString::fromLatin1(SecureStorageService::kSessionKey);

} // namespace

class AuthE2eTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    // Points into _fixture and owns nothing, so it is valid only between init() and the fixture's
    // reset in cleanup().
    StandinClient* _client = nullptr;
    std::unique_ptr<HttpAuthServiceImpl> _authService;
    std::unique_ptr<HttpStudentsServiceImpl> _studentsService;
    std::unique_ptr<AuthProvider> _auth;

    AuthProvider& auth() { return *_auth; }
    // Reads the session straight from the keychain, past the provider. A missing or unparsable
    // entry gives an empty object, so a comparison on one of its fields fails instead of crashing.
    QJsonObject stored() {
        return QJsonDocument::fromJson(_client->keychain.values.value(kSessionKey).toUtf8()).object();
    }

private Q_SLOTS:
    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _client = &_fixture->client;
        _authService = std::make_unique<HttpAuthServiceImpl>(_client->api);
        _studentsService = std::make_unique<HttpStudentsServiceImpl>(_client->api);
        _auth = std::make_unique<AuthProvider>(*_authService, _client->storage, *_studentsService);
        // Restoring from a keychain without a session must settle on signed out, which is the
        // state the tests start from.
        awaitTask(auth().restoreSession());
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
    }

    // Tears down in the reverse order of init(): the provider before the services it was given,
    // and those before the fixture that owns their client.
    void cleanup() {
        _auth.reset();
        _studentsService.reset();
        _authService.reset();
        _fixture.reset();
    }

    void parentWithCodeChildrenAndSignOut() {
        // The phone number is given only here. verifyOtpAndLogin receives just the code and the
        // purpose, so it depends on this call having come first.
        const OtpSendResult sent = awaitTask(auth().sendOtp(u"0771000001"_s, OtpPurpose::login));
        QCOMPARE(sent.alreadyActive, false);
        QVERIFY(sent.expiresInSeconds > 0);
        QVERIFY(awaitTask(auth().verifyOtpAndLogin(kOtp, OtpPurpose::login)));
        QCOMPARE(auth().role(), UserRole::parent);
        QCOMPARE(auth().displayName(), u"أحمد علي محمد الحداد"_s);
        QCOMPARE(auth().hasChildren(), true);
        QCOMPARE(stored().value(u"role"_s).toString(), u"parent"_s);

        awaitTask(auth().loadMyChildren());
        QCOMPARE(auth().children().size(), 2);
        // This is a copy, so it keeps the code 482913 after the renewal below; the new code has to
        // be read from the provider again.
        const StudentChildModel sara = auth().children().at(0);
        QCOMPARE(auth().activeChild(), sara);
        QCOMPARE(sara.academicId, u"QRV-100001"_s);
        QCOMPARE(sara.dynamicAccessCode, u"482913"_s);
        QCOMPARE(sara.subjectScores.value(u"العلوم"_s), 61.5);

        awaitTask(auth().regenerateAccessCode(sara));
        const QString renewed = auth().children().at(0).dynamicAccessCode;
        QVERIFY(!renewed.isEmpty() && renewed != u"482913"_s);
        // The active child must follow the renewal too, not only the entry in the list.
        QCOMPARE(auth().activeChild()->dynamicAccessCode, renewed);

        awaitTask(auth().logout());
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        // Signing out leaves an empty JSON object under the key rather than removing the entry.
        QCOMPARE(_client->keychain.values.value(kSessionKey), u"{}"_s);
        const QJsonArray logouts = awaitTask(_fixture->standin.requests(u"/auth/logout"_s));
        // Exactly one logout must reach the server and be accepted, so signing out is more than a
        // local change.
        QCOMPARE(logouts.size(), 1);
        QCOMPARE(logouts[0][u"status"_s].toInt(), 200);
    }

    void parentWithoutChildrenAddsOne() {
        awaitTask(auth().loginWithPassword(u"771000002"_s, kDemoPassword));
        QCOMPARE(auth().hasChildren(), false);
        // The last argument has spaces around it, and the call must succeed all the same.
        const StudentChildModel created = awaitTask(auth().createChild(
            u"يمني"_s, u"ذكر"_s, u"الصف الخامس"_s, u"مريم سعيد عبدالله"_s, u"MOTHER"_s, u"علي"_s, u" MINHA-2025 "_s));
        QCOMPARE(created.name, u"علي"_s);
        QVERIFY(created.academicId.has_value());
        QVERIFY(!created.dynamicAccessCode.isEmpty());
        QCOMPARE(auth().hasChildren(), true);
        QCOMPARE(auth().activeChild(), created);

        // Reading the list back from the server must give one record equal to the one createChild
        // returned, with no duplicate of the child already held.
        awaitTask(auth().loadMyChildren());
        QCOMPARE(auth().children(), QList<StudentChildModel>{created});
    }

    void newParentRegisters() {
        awaitTask(auth().sendOtp(u"+967 771 234 567"_s, OtpPurpose::register_));
        QVERIFY(awaitTask(
            auth().verifyOtpAndLogin(kOtp, OtpPurpose::register_, u"friend"_s, u"khalid10"_s, UserRole::parent)));
        QCOMPARE(auth().role(), UserRole::parent);
        QCOMPARE(auth().hasChildren(), false);
    }

    void supervisingTeacherAndRestart() {
        awaitTask(auth().loginWithPassword(u"772000001"_s, kDemoPassword));
        QCOMPARE(auth().role(), UserRole::teacher);
        QCOMPARE(auth().isSupervisor(), true);

        // A second provider over the same storage plays the restarted app. It has no state of its
        // own, so the role and the supervisor flag must come back through restoreSession().
        AuthProvider restarted(*_authService, _client->storage, *_studentsService);
        awaitTask(restarted.restoreSession());
        QCOMPARE(restarted.status(), AuthStatus::authenticated);
        QCOMPARE(restarted.role(), UserRole::teacher);
        QCOMPARE(restarted.isSupervisor(), true);
    }

    void studentWays() {
        // The student number is typed in lower case with spaces around it, and must still match
        // the account.
        awaitTask(auth().studentPasswordLogin(u"  qrv-100001 "_s, kDemoPassword));
        QCOMPARE(auth().role(), UserRole::student);
        QCOMPARE(auth().userId(), u"u-student-1"_s);

        // Redeeming a code while student 1 is signed in replaces that session: the user id moves
        // from u-student-1 to u-student-2. The password calls that follow therefore concern
        // student 2.
        QVERIFY(awaitTask(auth().redeemStudentAccessCode(u"615204"_s)));
        QCOMPARE(auth().userId(), u"u-student-2"_s);
        awaitTask(auth().setPassword(u"a-new-password"_s));
        awaitTask(auth().studentPasswordReset(u" 615204 "_s, u"another-password"_s));
        QCOMPARE(auth().userId(), u"u-student-2"_s);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
    }

    void administrationAccountIsRefused() {
        try {
            awaitTask(auth().loginWithPassword(u"774000001"_s, kDemoPassword));
            // Reached only if the login did not throw. QFAIL records the failure and returns, so
            // the checks after the catch are skipped.
            QFAIL("the administration account was let in");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 403);
            QCOMPARE(e.message(), u"استخدم برنامج الإدارة أو المالية لهذا الحساب"_s);
        }
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
        // The key must be absent, not "{}" as after a logout: a refused login never writes a
        // session.
        QVERIFY(!_client->keychain.values.contains(kSessionKey));
    }

    void childrenSpanningPages() {
        awaitTask(_fixture->standin.reset(u"bulk"_s));
        awaitTask(auth().loginWithPassword(u"771000003"_s, kDemoPassword));
        awaitTask(auth().loadMyChildren());
        // One call must gather all 120 children, which takes three requests to the same path; a
        // loader that stopped after the first page would report fewer.
        QCOMPARE(auth().children().size(), 120);
        QCOMPARE(awaitTask(_fixture->standin.requests(u"/students/me"_s)).size(), 3);
    }
};

// Nothing here needs widgets, so a core application with its event loop is enough.
QTEST_GUILESS_MAIN(AuthE2eTest)
#include "tst_auth_e2e.moc"
