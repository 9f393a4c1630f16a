/*
 * Runs the sign-in and student services against a fake HTTP server and checks both directions: the
 * request the server recorded, and the value or exception that came back to the caller. A test
 * registers its answers first, then awaits the call, then compares, because a call needs its
 * answer in place when it runs. The fixture with server and services is built anew for each test
 * function and data row, so answers and recorded requests do not carry over. Tests of malformed
 * answers start from one complete sign-in answer and change a single member, which ties a failure
 * to that member.
 */
#include "core/network/api_client.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/payloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object. A typo
// in an expected body therefore shows up as a failed comparison, not as a parse error.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// A sign-in answer with every member present.
QJsonObject signInData(const QString& role = u"PARENT"_s) {
    return payloads::SignIn{.role = role, .isSupervisor = false, .hasChildren = true, .isNewUser = false}.data();
}

using payloads::child;

// Sets `path` of `object` (dot-separated) to `value`; "absent" removes it.
QJsonObject edited(QJsonObject object, const QString& path, const QByteArray& value) {
    // Only the first dot splits the path: "user.role" edits "role" in a copy of the "user" object
    // and then puts the copy back. The copy has to be inserted again because toObject() returns a
    // value, and changing that leaves the parent as it was.
    const int dot = path.indexOf(u'.');
    if (dot >= 0) {
        const QString head = path.left(dot);
        object.insert(head, edited(object.value(head).toObject(), path.mid(dot + 1), value));
        return object;
    }
    // The bare word absent is not valid JSON, so it cannot clash with a real value; the text would
    // be written with its quotes. Other values are wrapped in brackets before parsing, since a
    // JSON document holds an array or object at its top: 5 is read as [5] and its first element
    // taken.
    if (value == "absent")
        object.remove(path);
    else
        object.insert(path, QJsonDocument::fromJson("[" + value + "]").array().first());
    return object;
}

// Lets a test compare the status and message of a failure with QCOMPARE. A task that succeeds
// gives an exception with a marker text, so the comparisons fail and show it. The exception is
// returned by value, which cuts a derived type down to ApiException; tests that care about the
// type use QVERIFY_THROWS_EXCEPTION instead.
template <typename T> ApiException apiFailure(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    return ApiException(u"<did not fail>"_s);
}

} // namespace

class TestAuthServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _f;

    HttpFake& server() { return _f->server; }
    AuthService& auth() { return *_f->authService; }
    StudentsService& students() { return *_f->studentsService; }
    // Needs at least one recorded POST to the path, since last() must not be called on an empty
    // list. Taking the latest one lets a test call the same path several times and check after
    // each call.
    QJsonObject lastBody(const QString& path) { return server().requestsTo("POST", path).last().json().toObject(); }

private Q_SLOTS:
    void init() { _f = std::make_unique<AuthFixture>(); }
    void cleanup() { _f.reset(); }

    // Whole objects are compared, so a key too many fails just as a missing or wrong one does.
    void sendsTheDocumentedBodies() {
        // An answer that cannot be read would throw out of awaitTask before the body is compared,
        // so these paths all get a complete sign-in answer.
        for (const QString& path :
             {u"/auth/otp/verify"_s, u"/auth/password/login"_s, u"/auth/password"_s, u"/auth/password/reset"_s,
              u"/auth/student/password/login"_s, u"/auth/student/password/reset"_s, u"/auth/access-code"_s})
            server().onJson("POST", path, 200, QJsonObject{{u"data"_s, signInData()}});
        server().onJson("POST", u"/auth/otp/send"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});
        server().onJson("POST", u"/auth/logout"_s, 200, QJsonObject{{u"data"_s, QJsonObject{}}});

        awaitTask(auth().sendOtp(u"771000001"_s, OtpPurpose::register_));
        // The enumerator ends in an underscore because register is a C++ keyword; on the wire it
        // is REGISTER.
        QCOMPARE(lastBody(u"/auth/otp/send"_s), parse(R"({"phone": "771000001", "purpose": "REGISTER"})"));

        // Registration extras are sent only for registration, and only when given and not empty.
        awaitTask(auth().verifyOtpAndLogin(u"771000001"_s, u"123456"_s, OtpPurpose::login, u"ads"_s, u"KHALID10"_s,
                                           UserRole::teacher));
        QCOMPARE(lastBody(u"/auth/otp/verify"_s),
                 parse(R"({"phone": "771000001", "code": "123456", "purpose": "LOGIN"})"));
        // The empty referral code is passed on purpose: it must leave no referralCode key, while
        // role and source are sent.
        awaitTask(auth().verifyOtpAndLogin(u"771000001"_s, u"123456"_s, OtpPurpose::register_, u"ads"_s, u""_s,
                                           UserRole::teacher));
        QCOMPARE(lastBody(u"/auth/otp/verify"_s),
                 parse(R"({"phone": "771000001", "code": "123456", "purpose": "REGISTER", "role": "TEACHER",
                           "onboardingSource": "ads"})"));
        awaitTask(auth().verifyOtpAndLogin(u"771000001"_s, u"123456"_s, OtpPurpose::register_, std::nullopt,
                                           u"KHALID10"_s, std::nullopt));
        QCOMPARE(lastBody(u"/auth/otp/verify"_s),
                 parse(R"({"phone": "771000001", "code": "123456", "purpose": "REGISTER",
                           "referralCode": "KHALID10"})"));

        // The service keeps the outer spaces of phone and password. Trimming a password here would
        // change what the user chose.
        awaitTask(auth().loginWithPassword(u" 771000001"_s, u" secret pass "_s));
        QCOMPARE(lastBody(u"/auth/password/login"_s), parse(R"({"phone": " 771000001", "password": " secret pass "})"));
        awaitTask(auth().setPassword(u"new-password"_s));
        QCOMPARE(lastBody(u"/auth/password"_s), parse(R"({"password": "new-password"})"));
        awaitTask(auth().resetPassword(u"771000001"_s, u"123456"_s, u"new-password"_s));
        QCOMPARE(lastBody(u"/auth/password/reset"_s),
                 parse(R"({"phone": "771000001", "code": "123456", "password": "new-password"})"));
        // The academic id is trimmed and put in capitals, unlike the phone and password above: "
        // qrv-100001 " goes out as "QRV-100001".
        awaitTask(auth().studentPasswordLogin(u"  qrv-100001 "_s, u"pw"_s));
        QCOMPARE(lastBody(u"/auth/student/password/login"_s),
                 parse(R"({"academicId": "QRV-100001", "password": "pw"})"));
        awaitTask(auth().studentPasswordReset(u" 482913 "_s, u"pw"_s));
        QCOMPARE(lastBody(u"/auth/student/password/reset"_s), parse(R"({"code": "482913", "password": "pw"})"));
        awaitTask(auth().redeemStudentAccessCode(u"482913"_s));
        QCOMPARE(lastBody(u"/auth/access-code"_s), parse(R"({"code": "482913"})"));
        awaitTask(auth().signOut());
        // Sign-out posts no body at all, not even an empty object.
        QVERIFY(server().requestsTo("POST", u"/auth/logout"_s).last().body.isEmpty());
    }

    void readsTheSignInResult() {
        // Both flags are set to the opposite of what the second half expects as defaults, so a
        // reader that ignored the members would fail here.
        QJsonObject data = signInData(u"TEACHER"_s);
        data = edited(data, u"user.isSupervisor"_s, "true");
        data = edited(data, u"hasChildren"_s, "false");
        server().onJson("POST", u"/auth/password/login"_s, 200, QJsonObject{{u"data"_s, data}});
        const AuthResult result = awaitTask(auth().loginWithPassword(u"772000001"_s, u"pw"_s));
        QCOMPARE(result.id, u"u1"_s);
        QCOMPARE(result.displayName, u"اسم u1"_s);
        QCOMPARE(result.role, UserRole::teacher);
        QCOMPARE(result.accessToken, u"a-u1"_s);
        QCOMPARE(result.refreshToken, u"r-u1"_s);
        QCOMPARE(result.isSupervisor, true);
        QCOMPARE(result.hasChildren, false);

        // The three flags are optional. Without them the user counts as no supervisor and as
        // having children.
        data = edited(edited(signInData(), u"user.isSupervisor"_s, "absent"), u"hasChildren"_s, "absent");
        // This relies on a later registration for the same method and path taking over from the
        // earlier one.
        server().onJson("POST", u"/auth/password/login"_s, 200,
                        QJsonObject{{u"data"_s, edited(data, u"isNewUser"_s, "absent")}});
        const AuthResult defaults = awaitTask(auth().loginWithPassword(u"771000001"_s, u"pw"_s));
        QCOMPARE(defaults.isSupervisor, false);
        QCOMPARE(defaults.hasChildren, true);
    }

    // One member of a good sign-in answer changed: "format" fails as a malformed record, "403" is the
    // refusal of an account this client does not serve.
    void signInResultChecks_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("role ADMIN") << u"user.role"_s << QByteArray(R"("ADMIN")") << u"403"_s;
        QTest::newRow("role FINANCE") << u"user.role"_s << QByteArray(R"("FINANCE")") << u"403"_s;
        // Role names are matched with their case, so "parent" is a role not served here, not a
        // parent.
        QTest::newRow("role in stored form") << u"user.role"_s << QByteArray(R"("parent")") << u"403"_s;
        // A value of the wrong JSON type makes the record malformed; only a text that names no
        // served role is a refusal.
        QTest::newRow("role number") << u"user.role"_s << QByteArray("1") << u"format"_s;
        QTest::newRow("user absent") << u"user"_s << QByteArray("absent") << u"format"_s;
        QTest::newRow("user text") << u"user"_s << QByteArray(R"("u1")") << u"format"_s;
        QTest::newRow("id absent") << u"user.id"_s << QByteArray("absent") << u"format"_s;
        QTest::newRow("id number") << u"user.id"_s << QByteArray("5") << u"format"_s;
        QTest::newRow("displayName null") << u"user.displayName"_s << QByteArray("null") << u"format"_s;
        QTest::newRow("tokens absent") << u"tokens"_s << QByteArray("absent") << u"format"_s;
        QTest::newRow("accessToken absent") << u"tokens.accessToken"_s << QByteArray("absent") << u"format"_s;
        QTest::newRow("refreshToken number") << u"tokens.refreshToken"_s << QByteArray("9") << u"format"_s;
        QTest::newRow("isSupervisor text") << u"user.isSupervisor"_s << QByteArray(R"("true")") << u"format"_s;
        QTest::newRow("hasChildren number") << u"hasChildren"_s << QByteArray("1") << u"format"_s;
        QTest::newRow("isNewUser text") << u"isNewUser"_s << QByteArray(R"("no")") << u"format"_s;
        // An explicit null is accepted for this optional flag, while null in the required
        // displayName above is a format error.
        QTest::newRow("isSupervisor null") << u"user.isSupervisor"_s << QByteArray("null") << u"ok"_s;
        QTest::newRow("extra members") << u"user.phone"_s << QByteArray("null") << u"ok"_s;
    }
    void signInResultChecks() {
        QFETCH(QString, path);
        QFETCH(QByteArray, value);
        QFETCH(QString, outcome);
        server().onJson("POST", u"/auth/password/login"_s, 200,
                        QJsonObject{{u"data"_s, edited(signInData(), path, value)}});
        // Wrapping the call delays the request until a branch below awaits it, inside the macro or
        // helper that expects its outcome.
        auto call = [this] { return auth().loginWithPassword(u"771000001"_s, u"pw"_s); };
        if (outcome == u"ok"_s) {
            awaitTask(call());
        } else if (outcome == u"format"_s) {
            QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(call()));
        } else {
            // The server answered 200 here, so both the 403 and the message come from the client's
            // own role check.
            const ApiException e = apiFailure(call());
            QCOMPARE(e.statusCode(), 403);
            QCOMPARE(e.message(), u"استخدم برنامج الإدارة أو المالية لهذا الحساب"_s);
        }
    }

    // The answer has two faults, an unserved role and no tokens. Were the tokens read first, the
    // user would get a format error and not the hint about which program to use.
    void unservedRoleIsRefusedBeforeTheTokens() {
        QJsonObject data = edited(signInData(u"ADMIN"_s), u"tokens"_s, "absent");
        server().onJson("POST", u"/auth/access-code"_s, 200, QJsonObject{{u"data"_s, data}});
        QCOMPARE(apiFailure(auth().redeemStudentAccessCode(u"1"_s)).statusCode(), 403);
    }

    // The same success without "data" ends in three ways: an error with its own message and no
    // status for the code check, a format error for the reset, and an empty optional for the
    // access code.
    void answersWithoutData() {
        const QJsonObject empty{{u"ok"_s, true}};
        server().onJson("POST", u"/auth/otp/verify"_s, 200, empty);
        server().onJson("POST", u"/auth/password/reset"_s, 200, empty);
        server().onJson("POST", u"/auth/access-code"_s, 200, empty);
        const ApiException e =
            apiFailure(auth().verifyOtpAndLogin(u"7"_s, u"1"_s, OtpPurpose::login, {}, {}, std::nullopt));
        QCOMPARE(e.statusCode(), std::nullopt);
        QCOMPARE(e.message(), u"استجابة فارغة من الخادم"_s);
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(auth().resetPassword(u"7"_s, u"1"_s, u"p"_s)));
        QCOMPARE(awaitTask(auth().redeemStudentAccessCode(u"1"_s)).has_value(), false);
    }

    void serverRefusalPassesThrough() {
        server().onJson("POST", u"/auth/password/login"_s, 401,
                        QJsonObject{{u"message"_s, u"رقم الهاتف أو كلمة المرور غير صحيحة."_s}});
        const ApiException e = apiFailure(auth().loginWithPassword(u"771000001"_s, u"x"_s));
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.message(), u"رقم الهاتف أو كلمة المرور غير صحيحة."_s);
    }

    void otpLifetime_data() {
        QTest::addColumn<QByteArray>("body"); // the whole response
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("alreadyActive");
        // Without a stated lifetime the code counts as valid for 300 seconds.
        QTest::newRow("no data") << QByteArray(R"({"ok": true})") << 300 << false;
        QTest::newRow("empty data") << QByteArray(R"({"data": {}})") << 300 << false;
        QTest::newRow("minutes") << QByteArray(R"({"data": {"expiresInMinutes": 2}})") << 120 << false;
        // The fraction is dropped before the conversion: 2.9 minutes become 2, hence 120 seconds
        // and not 174.
        QTest::newRow("decimal minutes") << QByteArray(R"({"data": {"expiresInMinutes": 2.9}})") << 120 << false;
        QTest::newRow("seconds win") << QByteArray(R"({"data": {"expiresInMinutes": 2, "expiresInSeconds": 45}})") << 45
                                     << false;
        QTest::newRow("decimal seconds") << QByteArray(R"({"data": {"expiresInSeconds": 59.7}})") << 59 << false;
        // Beyond int's range (a broken or hostile server): held at the end of the range, never cast as it is.
        QTest::newRow("huge seconds") << QByteArray(R"({"data": {"expiresInSeconds": 1e300}})") << INT_MAX << false;
        QTest::newRow("huge negative") << QByteArray(R"({"data": {"expiresInSeconds": -1e300}})") << INT_MIN << false;
        // 40000000 minutes are 2400000000 seconds, above the largest int of 2147483647. The
        // product has to be limited too, not only the number read.
        QTest::newRow("minutes overflowing")
            << QByteArray(R"({"data": {"expiresInMinutes": 40000000}})") << INT_MAX << false;
        QTest::newRow("already active") << QByteArray(R"({"data": {"alreadyActive": true}})") << 300 << true;
        // A text in alreadyActive is read as false, whereas a text in the lifetime is an error, as
        // otpLifetimeOfWrongType checks.
        QTest::newRow("active as text") << QByteArray(R"({"data": {"alreadyActive": "true"}})") << 300 << false;
    }
    void otpLifetime() {
        QFETCH(QByteArray, body);
        QFETCH(int, seconds);
        QFETCH(bool, alreadyActive);
        server().onJson("POST", u"/auth/otp/send"_s, 200, parse(body));
        const OtpSendResult result = awaitTask(auth().sendOtp(u"771000001"_s, OtpPurpose::login));
        QCOMPARE(result.expiresInSeconds, seconds);
        QCOMPARE(result.alreadyActive, alreadyActive);
    }

    void otpLifetimeOfWrongType() {
        server().onJson("POST", u"/auth/otp/send"_s, 200, parse(R"({"data": {"expiresInMinutes": "5"}})"));
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(auth().sendOtp(u"771000001"_s, OtpPurpose::login)));
    }

    void listsEveryPageOfChildren() {
        QJsonArray all;
        // With a page size of 50, say, page 1 holds indexes 0 to 49 and page 2 only index 50.
        // Exactly two requests are expected below, so the short second page must end the listing
        // without asking for a third.
        for (int i = 1; i <= 51; ++i)
            all.append(child(QString::number(i)));
        server().on("GET", u"/students/me"_s, [all](const HttpFake::Request& r) {
            // Pages count from 1. A request without pageSize would get an empty slice, since
            // toInt() gives 0 for a missing value.
            const int page = r.query.queryItemValue(u"page"_s).toInt();
            const int size = r.query.queryItemValue(u"pageSize"_s).toInt();
            QJsonArray slice;
            for (int i = (page - 1) * size; i < std::min<int>(all.size(), page * size); ++i)
                slice.append(all.at(i));
            return HttpFake::data(slice);
        });
        const QList<StudentChildModel> children = awaitTask(students().listMyChildren());
        QCOMPARE(children.size(), 51);
        QCOMPARE(children.last().id, u"51"_s);
        QCOMPARE(server().count("GET", u"/students/me"_s), 2);
    }

    void childListFailsOnABadElement_data() {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("not an object") << QByteArray(R"("c2")");
        QTest::newRow("bad record") << QByteArray(R"({"id": "c2", "name": "n"})");
    }
    void childListFailsOnABadElement() {
        QFETCH(QByteArray, element);
        // The good child comes first, so returning just the readable part of the list would be
        // noticed: one bad element fails the whole call.
        const QJsonArray list{child(u"c1"_s), QJsonDocument::fromJson("[" + element + "]").array().first()};
        server().onJson("GET", u"/students/me"_s, 200, QJsonObject{{u"data"_s, list}});
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, awaitTask(students().listMyChildren()));
    }

    void noChildren() {
        server().onJson("GET", u"/students/me"_s, 200, QJsonObject{{u"data"_s, QJsonArray{}}});
        QVERIFY(awaitTask(students().listMyChildren()).isEmpty());
    }

    void createChildBody_data() {
        QTest::addColumn<QString>("scholarship");
        QTest::addColumn<QJsonValue>("sent"); // undefined: no key
        QTest::newRow("trimmed") << u"  MINHA-2025 "_s << QJsonValue(u"MINHA-2025"_s);
        // Undefined stands for a key that is left out; a JSON null would mean a key sent with the
        // value null.
        QTest::newRow("only spaces") << u"   "_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("empty") << u""_s << QJsonValue(QJsonValue::Undefined);
    }
    void createChildBody() {
        QFETCH(QString, scholarship);
        QFETCH(QJsonValue, sent);
        server().onJson("POST", u"/students"_s, 201, QJsonObject{{u"data"_s, child(u"c9"_s, u"555555"_s)}});
        // The arguments are mostly plain texts that the compiler cannot tell apart: curriculum,
        // gender, grade, guardian's name, relation, child's name, scholarship code. Each text
        // differs, so a swap shows in the expected body.
        const StudentChildModel created = awaitTask(
            students().createChild(u"يمني"_s, u"ذكر"_s, u"7"_s, u"أحمد علي"_s, u"FATHER"_s, u"سالم"_s, scholarship));
        QCOMPARE(created.id, u"c9"_s);
        QCOMPARE(created.dynamicAccessCode, u"555555"_s);
        QJsonObject expected = parse(R"({"name": "سالم", "gradeLevel": "7", "gender": "ذكر", "curriculum": "يمني",
                                         "enrolledSubjects": [], "guardianRelation": "FATHER",
                                         "guardianFullName": "أحمد علي"})");
        if (!sent.isUndefined())
            expected.insert(u"scholarshipCode"_s, sent);
        QCOMPARE(lastBody(u"/students"_s), expected);
    }

    void regeneratesACode() {
        server().onJson("POST", u"/students/c1/regenerate-code"_s, 200,
                        QJsonObject{{u"data"_s, child(u"c1"_s, u"999999"_s)}});
        const StudentChildModel renewed = awaitTask(students().regenerateAccessCode(u"c1"_s));
        QCOMPARE(renewed.dynamicAccessCode, u"999999"_s);
        QVERIFY(server().requestsTo("POST", u"/students/c1/regenerate-code"_s).last().body.isEmpty());
    }

    // A child id is one path segment, escaped once: "/", " " and "%" reach the server as %2F, %20 and %25.
    void childIdIsEscapedOnce() {
        // The answer is registered under the readable path, while the check below reads the raw
        // one. Escaping twice would turn the slash into %252F.
        server().onJson("POST", u"/students/a/b c%d/regenerate-code"_s, 200,
                        QJsonObject{{u"data"_s, child(u"a/b c%d"_s, u"999999"_s)}});
        awaitTask(students().regenerateAccessCode(u"a/b c%d"_s));
        QCOMPARE(server().requests.last().rawPath, QByteArray("/students/a%2Fb%20c%25d/regenerate-code"));
    }
};

QTEST_GUILESS_MAIN(TestAuthServices)
#include "tst_auth_services.moc"
