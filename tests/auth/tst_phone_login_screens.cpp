/*
 * Drives the phone sign-in, registration and code pages as a user would, with key presses and
 * clicks in a shown window, and checks what they display, what they send to a fake server and
 * where the router ends up. Each test gets a new fixture, router, window and view; the entry pages
 * are real and the other routes show placeholders known by name. The usual path is to open a phone
 * page, submit a number, wait for the code page and enter a code. Checks made by the pages
 * themselves are compared at once, while anything that depends on an answer is waited for with the
 * QTRY macros. Answers are registered before the click that triggers the request.
 */
#include "core/app/ui/route_table.h"
#include "core/components/ui/busy_button.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "features/auth/models/otp_screen_args.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/auth/ui/login_screen.h"
#include "features/auth/ui/otp_verification_screen.h"
#include "features/auth/ui/phone_login_screen.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/page_test.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

const QString kOtpSend = QStringLiteral("/auth/otp/send");
const QString kOtpVerify = QStringLiteral("/auth/otp/verify");
const QString kPasswordLogin = QStringLiteral("/auth/password/login");
const QString kPasswordReset = QStringLiteral("/auth/password/reset");

// Nine digits starting with 77, which the phone check accepts. The Arabic texts below are compared
// in full with what the pages show, so rewording a page means changing them here as well.
const QString kPhone = QStringLiteral("771234567");
const QString kPhoneRequired = QStringLiteral("الرجاء إدخال رقم الهاتف");
const QString kPhoneInvalid = QStringLiteral("رقم هاتف يمني غير صحيح (مثال: 77xxxxxxx)");
const QString kPasswordTooShort = QStringLiteral("أدخل كلمة المرور (10 أحرف على الأقل)");
const QString kCodeLength = QStringLiteral("أدخل الرمز المكوّن من 6 أرقام");
const QString kPasswordMismatch = QStringLiteral("أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق");
const QString kSessionGone = QStringLiteral("انتهت الجلسة، ارجع وأعد إرسال الرمز.");
const QString kExpired = QStringLiteral("انتهت صلاحية الرمز");
const QString kAlreadyActive = QStringLiteral("الرمز السابق ما زال صالحاً، أدخله للمتابعة.");
const QString kSendCode = QStringLiteral("إرسال رمز التحقق");
const QString kSignIn = QStringLiteral("تسجيل الدخول");
const QString kResend = QStringLiteral("إعادة إرسال الرمز");
const QString kResendLater = QStringLiteral("يمكنك طلب رمز جديد بعد انتهاء المدة");

// The clock is given as "mm:ss", for example "05:00" for 300 seconds.
QString expiresIn(const QString& clock) {
    return QStringLiteral("ينتهي الرمز خلال ") + clock;
}

// The answer of a successful sign-in.
QJsonObject authData(const QString& role, bool isSupervisor = false, std::optional<bool> hasChildren = std::nullopt) {
    QJsonObject user{{QStringLiteral("id"), QStringLiteral("u-1")},
                     {QStringLiteral("displayName"), QStringLiteral("سارة أحمد")},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("isSupervisor"), isSupervisor}};
    QJsonObject data{
        {QStringLiteral("user"), user},
        {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("access")},
                                               {QStringLiteral("refreshToken"), QStringLiteral("refresh")}}}};
    // Without a value the key is left out, not written as false. The two differ: a parent with
    // false lands on /onboarding-child, a parent without the key on /parent.
    if (hasChildren)
        data.insert(QStringLiteral("hasChildren"), *hasChildren);
    return data;
}

// The shape in which the server explains a refusal; the pages show this text.
QJsonObject message(const QString& text) {
    return QJsonObject{{QStringLiteral("message"), text}};
}

// Only the inner part of a code request's answer; callers put it under "data" themselves.
QJsonObject sent(int seconds, bool alreadyActive = false) {
    return QJsonObject{{QStringLiteral("expiresInSeconds"), seconds}, {QStringLiteral("alreadyActive"), alreadyActive}};
}

// Gives an empty string when there is no toast, so rows that expect none can compare with "". The
// search starts at the window, so it also finds a toast that is not inside the current page.
QString toastText(QWidget* window) {
    const auto toasts = window->findChildren<Toast*>();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

} // namespace

// Holds what one test works with, and small helpers that look things up in the page shown at that
// moment. The helpers keep no widget pointers, because navigation replaces the page.
class TestPhoneLoginScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    std::unique_ptr<AppRouter> _router;
    // Owns the view and, through it, the pages; destroying it takes them all down.
    std::unique_ptr<QWidget> _window;
    // Not an owner: the window's layout hands the view to the window. The pointer turns null by
    // itself when the window goes.
    QPointer<RouterView> _view;
    // Read by the /otp builder when it creates a page, so a test has to change it before it
    // navigates there. Since init() assigns a whole new value, a short tick or a clock set by one
    // test does not reach the next.
    OtpVerificationScreen::Timing _timing;
    // The clock a test drives the code's countdown with.
    std::chrono::steady_clock::time_point _now;

    AuthProvider& auth() { return *_fixture->auth; }
    HttpFake& server() { return _fixture->server; }

    // Null when the page shown is of another type, which makes it a test for "are we there yet"
    // too. LoginScreen also passes as a PhoneLoginScreen, so /login and /register/... share the
    // same helpers.
    template <typename Page> Page* current() { return qobject_cast<Page*>(_view->currentPage()); }
    // Searches the current page only, so the name "phone" does not find the field of a page
    // further down the stack. Returns null when the page has no such widget, and the result must
    // not be used after that page is gone.
    template <typename W = QWidget> W* widget(const char* name) {
        return _view->currentPage()->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) { return widget<QLineEdit>(name); }
    // The message label is named after its field: "phone" gives "phoneMessage". The temporary byte
    // array lives until the end of the full expression, so its constData() stays valid during the
    // call.
    QString fieldMessage(const char* name) {
        return widget<QLabel>(QByteArray(QByteArray(name) + "Message").constData())->text();
    }
    QString errorLine() { return widget<QLabel>("errorText")->text(); }

    // Null if the router shows something other than a phone page after the push, for instance
    // because of a redirect.
    PhoneLoginScreen* openPhonePage(const QString& path) {
        _router->push(path);
        return current<PhoneLoginScreen>();
    }

    // From the phone page to the code page: types the phone, submits, waits for the code page.
    OtpVerificationScreen* requestCode(const QString& path, const QString& phone = kPhone, bool useCode = false) {
        // Returns null when the phone page or the code page does not appear. Callers wrap it in
        // QVERIFY, so the test stops there and does not go on with the wrong page.
        if (!openPhonePage(path))
            return nullptr;
        // On /login the page starts with the password form and has to be switched to the code form
        // first. Registration shows no toggle, so its callers leave useCode false.
        if (useCode)
            QTest::mouseClick(widget<QPushButton>("useCodeToggle"), Qt::LeftButton);
        QTest::keyClicks(edit("phone"), phone);
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        (void)QTest::qWaitFor([this] { return current<OtpVerificationScreen>() != nullptr; });
        return current<OtpVerificationScreen>();
    }

    // Returns right after the click, without waiting for an answer. Results of the page's own
    // checks can be read at once, those of a request need a QTRY macro.
    void enterCode(const QString& code) {
        QTest::keyClicks(edit("otpCode"), code);
        QTest::mouseClick(widget<QPushButton>("otpVerify"), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { usePageTheme(); }

    void init() {
        _fixture = std::make_unique<AuthFixture>();
        // A good default answer, so tests that only need to reach the code page register nothing.
        // A test that wants another lifetime or a refusal registers its own afterwards.
        server().onJson("POST", kOtpSend, 200, QJsonObject{{QStringLiteral("data"), sent(300)}});
        // The signed-out state is applied before the router is built on the same provider, so the
        // entry pages are reachable from the start.
        auth().applyForTesting(AuthStatus::unauthenticated, std::nullopt, false, true);
        _router = buildAppRouter(auth());
        // Far from any tick unless a test wants the countdown to run.
        _timing = OtpVerificationScreen::Timing{1h, 4000ms};

        _window = std::make_unique<QWidget>();
        _window->setLayoutDirection(Qt::RightToLeft);
        _window->resize(1280, 720);
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; addWidget() below passes it to the window.
        _view = new RouterView(*_router);
        // Every other page as the placeholder of its declaration, known by its page name.
        const RouteTable table = appRouteTable();
        // These come first, because the real builders below take the place of the placeholders for
        // their three routes. Tests recognise a landing page by the object name "placeholder_"
        // plus the route's name.
        for (const RouteTable::Route& route : table.routes())
            _view->setBuilder(route.path, {route.name, route.title});
        // The entry pages as the application builds them.
        _view->setBuilder(QStringLiteral("/login"), [this](const RouteMatch&, QWidget* parent) {
            return new LoginScreen(auth(), *_router, parent);
        });
        // Any segment other than "teacher" opens parent registration, so /register/student does as
        // well.
        _view->setBuilder(QStringLiteral("/register/:role"), [this](const RouteMatch& match, QWidget* parent) {
            const auto role = match.pathParams.value(QStringLiteral("role")) == QLatin1String("teacher")
                                  ? UserRole::teacher
                                  : UserRole::parent;
            return new PhoneLoginScreen(auth(), *_router, OtpPurpose::register_, role, parent);
        });
        // The code page cannot work without its arguments, so a visit to /otp that carries none
        // shows the sign-in page. The return type is spelled out because the two branches return
        // different pointer types, which a lambda cannot deduce.
        _view->setBuilder(QStringLiteral("/otp"), [this](const RouteMatch& match, QWidget* parent) -> QWidget* {
            if (const auto args = OtpScreenArgs::fromExtra(match.extra))
                return new OtpVerificationScreen(auth(), *_router, *args, _timing, parent);
            return new LoginScreen(auth(), *_router, parent);
        });
        layout->addWidget(_view);
        _window->show();
        // isVisible() is true only for widgets inside a shown window, and many checks below depend
        // on it.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // The order matters: the pages hold references to the router and the provider, so the window
    // goes first, then the router built on the provider, and last the fixture that owns it.
    void cleanup() {
        _window.reset();
        _router.reset();
        _fixture.reset();
    }

    // What the phone field takes and what its check says; a number that passes requests the code.
    void phoneValidation_data() {
        // An empty message marks a number that passes; those rows go on to the code page.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "" << kPhoneRequired;
        // Nine digits, so only the prefix is at fault.
        QTest::newRow("prefix 76") << "761234567"
                                   << "761234567" << kPhoneInvalid;
        // The prefix is right here and one digit is missing, the counterpart of the row above.
        QTest::newRow("eight digits") << "77123456"
                                      << "77123456" << kPhoneInvalid;
        // The plus sign and the digits may be typed, so a foreign number reaches the field whole
        // and is refused only on submit.
        QTest::newRow("other country") << "+966771234567"
                                       << "+966771234567" << kPhoneInvalid;
        // The letter, the hyphen and the space never enter the field: "77a1-2 34567" leaves
        // "771234567", which is a valid number.
        QTest::newRow("only digits and plus are typed") << "77a1-2 34567"
                                                        << "771234567"
                                                        << "";
        QTest::newRow("with +967") << "+967731234567"
                                   << "+967731234567"
                                   << "";
        QTest::newRow("with 00967") << "00967701234567"
                                    << "00967701234567"
                                    << "";
        QTest::newRow("with 0") << "0781234567"
                                << "0781234567"
                                << "";
    }
    void phoneValidation() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QVERIFY(openPhonePage(QStringLiteral("/register/parent")));
        QTest::keyClicks(edit("phone"), typed);
        QCOMPARE(edit("phone")->text(), shown);
        // Enter in the field has to submit just like the button does.
        QTest::keyClick(edit("phone"), Qt::Key_Return);
        if (!message.isEmpty()) {
            // No waiting is needed, as the check runs within the key press.
            QCOMPARE(fieldMessage("phone"), message);
            // The page turns busy before anything is sent: it never did.
            QVERIFY(current<PhoneLoginScreen>());
            QVERIFY(!current<PhoneLoginScreen>()->isBusy());
            QVERIFY(server().requests.isEmpty());
            return;
        }
        QTRY_VERIFY(current<OtpVerificationScreen>());
        const auto requests = server().requestsTo("POST", kOtpSend);
        QCOMPARE(requests.size(), 1);
        // The number is sent exactly as it stands in the field. "+967731234567" keeps its country
        // code, and the page does not rewrite it.
        QCOMPARE(requests[0].json()[QStringLiteral("phone")].toString(), shown);
        QCOMPARE(requests[0].json()[QStringLiteral("purpose")].toString(), QStringLiteral("REGISTER"));
    }

    void passwordSignIn_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("landing");
        // One character below the minimum of ten. The empty landing marks the row that must stop
        // on the page.
        QTest::newRow("nine characters") << "123456789" << QJsonObject() << "";
        QTest::newRow("parent") << "long-password" << authData(QStringLiteral("PARENT")) << "/parent";
        // An explicit false for hasChildren sends the parent to set up a child first; the row
        // above leaves it out and lands on /parent.
        QTest::newRow("parent without children")
            << "long-password" << authData(QStringLiteral("PARENT"), false, false) << "/onboarding-child";
        // Exactly ten characters, the shortest password that is accepted.
        QTest::newRow("teacher") << "1234567890" << authData(QStringLiteral("TEACHER")) << "/teacher";
    }
    void passwordSignIn() {
        QFETCH(QString, password);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, landing);
        server().onJson("POST", kPasswordLogin, 200, QJsonObject{{QStringLiteral("data"), answer}});
        // A QPointer, because signing in deletes the page and the test has to see that happen
        // without touching a dangling pointer.
        QPointer<PhoneLoginScreen> page = openPhonePage(QStringLiteral("/login"));
        QVERIFY(page);
        QVERIFY(qobject_cast<LoginScreen*>(page));
        QCOMPARE(page->title(), kSignIn);
        QCOMPARE(widget<BusyButton>("phoneSubmit")->label(), kSignIn);
        QVERIFY(edit("password")->isVisible());
        QCOMPARE(edit("password")->echoMode(), QLineEdit::Password);
        // The leading space is not taken by the field; the body checked below holds the plain
        // number.
        QTest::keyClicks(edit("phone"), QStringLiteral(" 771234567"));
        QTest::keyClicks(edit("password"), password);
        QTest::keyClick(edit("password"), Qt::Key_Return);
        // The row with nine characters ends here: the message stands under the field, and no
        // request was made, not even a failed one.
        if (landing.isEmpty()) {
            QCOMPARE(fieldMessage("password"), kPasswordTooShort);
            QVERIFY(!current<PhoneLoginScreen>()->isBusy());
            QVERIFY(server().requests.isEmpty());
            return;
        }
        QTRY_COMPARE(_router->location(), landing);
        // Signing in leaves a single page on the stack, so going back cannot lead to the sign-in
        // form.
        QCOMPARE(_router->stack().size(), size_t(1));
        QTRY_VERIFY(!page); // the sign-in page is gone
        const auto requests = server().requestsTo("POST", kPasswordLogin);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].json()[QStringLiteral("phone")].toString(), kPhone);
        QCOMPARE(requests[0].json()[QStringLiteral("password")].toString(), password);
    }

    void useCodeToggle() {
        QVERIFY(openPhonePage(QStringLiteral("/login")));
        // Registered after the page is open but before the submit, which is early enough as the
        // page sends nothing on opening.
        server().onJson("POST", kPasswordLogin, 401, message(QStringLiteral("كلمة المرور غير صحيحة")));
        QTest::keyClicks(edit("phone"), kPhone);
        QTest::keyClicks(edit("password"), QStringLiteral("wrong-password"));
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        QTRY_COMPARE(errorLine(), QStringLiteral("كلمة المرور غير صحيحة"));

        auto* toggle = widget<QPushButton>("useCodeToggle");
        QCOMPARE(toggle->text(), QStringLiteral("نسيت كلمة المرور / تفعيل حساب قديم"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The old refusal belongs to the password form, so switching has to clear it.
        QVERIFY(errorLine().isEmpty());
        QVERIFY(!edit("password")->isVisible());
        QCOMPARE(widget<BusyButton>("phoneSubmit")->label(), kSendCode);
        QCOMPARE(toggle->text(), QStringLiteral("العودة للدخول بكلمة المرور"));
        QCOMPARE(widget<QLabel>("phoneNote")->text(),
                 QStringLiteral("سيصلك رمز مكوّن من 6 أرقام على واتساب، وهو صالح لمدة 5 دقائق."));
        // Back to the password form, where field and note must return to what they were.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(edit("password")->isVisible());
        QCOMPARE(widget<QLabel>("phoneNote")->text(),
                 QStringLiteral("تبقى جلستك محفوظة على هذا الجهاز. استخدم الاستعادة عند نسيان كلمة المرور."));

        // While a request runs the toggle is off and the main button busy.
        server().on("POST", kPasswordLogin, [](const HttpFake::Request&) {
            auto reply = HttpFake::json(401, message(QStringLiteral("كلمة المرور غير صحيحة")));
            reply.delay = 300ms;
            return reply;
        });
        // Nothing is typed again: phone and password are still in their fields after switching
        // twice, so the form passes its own checks and sends.
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        QVERIFY(widget<BusyButton>("phoneSubmit")->isBusy());
        QVERIFY(!widget<BusyButton>("phoneSubmit")->isEnabled());
        QVERIFY(!toggle->isEnabled());
        // Once the refusal has arrived the page must be usable again, with the button no longer
        // busy.
        QTRY_VERIFY(toggle->isEnabled());
        QVERIFY(!widget<BusyButton>("phoneSubmit")->isBusy());
    }

    void registrationHasNoPassword_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("teacherNotice");
        QTest::newRow("parent") << "/register/parent"
                                << "إنشاء حساب ولي أمر" << false;
        // Students do not register here; the unknown segment gives the parent form, title
        // included.
        QTest::newRow("student segment") << "/register/student"
                                         << "إنشاء حساب ولي أمر" << false;
        QTest::newRow("teacher") << "/register/teacher"
                                 << "إنشاء حساب مدرس" << true;
    }
    void registrationHasNoPassword() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(bool, teacherNotice);
        PhoneLoginScreen* page = openPhonePage(path);
        QVERIFY(page);
        QCOMPARE(page->title(), title);
        QVERIFY(!edit("password")->isVisible());
        QVERIFY(!widget<QPushButton>("useCodeToggle")->isVisible());
        QCOMPARE(widget<BusyButton>("phoneSubmit")->label(), kSendCode);
        // The notice may be missing or merely hidden on the parent form, and both count as not
        // shown. Calling isVisible() without the null check would crash in the first case.
        auto* notice = widget("teacherNotice");
        QCOMPARE(notice != nullptr && notice->isVisible(), teacherNotice);
        // Pushed over the start page: Esc goes back to it.
        QVERIFY(widget("backButton")->isVisible());
        QTest::keyClick(edit("phone"), Qt::Key_Escape);
        // The stack is down to the start page, so the registration page was really removed, not
        // covered by another.
        QCOMPARE(_router->location(), QStringLiteral("/"));
        QCOMPARE(_router->stack().size(), size_t(1));
    }

    // A refusal of the server is shown as it came, and may offer the switch to the other form.
    void serverErrorOffersSwitch_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("requestPath");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("switchButton");
        QTest::addColumn<QString>("switchTo");
        // The button goes with the message about an unknown account. The status cannot decide it,
        // since the test answers 409 for each row.
        QTest::newRow("unknown account") << "/login" << kPasswordLogin << "لا يوجد حساب بهذا الرقم، أنشئ حساباً جديداً."
                                         << "switchToRegister"
                                         << "/register";
        QTest::newRow("wrong password") << "/login" << kPasswordLogin << "كلمة المرور غير صحيحة"
                                        << ""
                                        << "";
        QTest::newRow("account exists") << "/register/parent" << kOtpSend
                                        << "هذا الرقم مسجل مسبقاً، استخدم تسجيل الدخول."
                                        << "switchToLogin"
                                        << "/login";
        // The text speaks of creating an account, but on a registration page that must not bring
        // up a switch button.
        QTest::newRow("other refusal") << "/register/teacher" << kOtpSend << "أنشئ حساباً لاحقاً"
                                       << ""
                                       << "";
    }
    void serverErrorOffersSwitch() {
        QFETCH(QString, path);
        QFETCH(QString, requestPath);
        QFETCH(QString, error);
        QFETCH(QString, switchButton);
        QFETCH(QString, switchTo);
        // The added spaces must not be seen: the error line has to show the text trimmed.
        server().onJson("POST", requestPath, 409, message(QStringLiteral("  ") + error + QStringLiteral(" ")));
        QVERIFY(openPhonePage(path));
        QTest::keyClicks(edit("phone"), kPhone);
        // The sign-in form checks the password before it sends anything, so it needs one of ten
        // characters or more. On the registration pages the field is hidden and stays empty.
        if (edit("password")->isVisible())
            QTest::keyClicks(edit("password"), QStringLiteral("long-enough-1"));
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        QTRY_COMPARE(errorLine(), error);
        QVERIFY(widget<BusyButton>("phoneSubmit")->isEnabled());
        // Both buttons exist on each of these pages and are only shown or hidden, so at most the
        // expected one may be visible.
        for (const char* name : {"switchToRegister", "switchToLogin"})
            QCOMPARE(widget<QPushButton>(name)->isVisible(), switchButton == QLatin1String(name));
        if (switchButton.isEmpty())
            return;
        // Taken just before the click, so that the replaced page can be told from a pushed one.
        const size_t depth = _router->stack().size();
        QTest::mouseClick(widget<QPushButton>(switchButton.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(_router->location(), switchTo);
        QCOMPARE(_router->stack().size(), depth); // replaced, not pushed
    }

    // The code request hands over to the code page with what the page needs.
    void codeRequestOpensCodePage_data() {
        // The purpose and role travel through the table as int, and -1 says that the page gets no
        // role.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("useCode");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("alreadyActive");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("role"); // -1: none
        QTest::addColumn<bool>("passwordReset");
        const QJsonObject fresh{{QStringLiteral("data"), sent(299)}};
        QTest::newRow("recovery") << "/login" << true << fresh << 299 << false << int(OtpPurpose::login) << -1 << true;
        QTest::newRow("parent") << "/register/parent" << false << fresh << 299 << false << int(OtpPurpose::register_)
                                << int(UserRole::parent) << false;
        QTest::newRow("teacher") << "/register/teacher" << false << fresh << 299 << false << int(OtpPurpose::register_)
                                 << int(UserRole::teacher) << false;
        // The earlier code is still valid for 95 seconds. The page counts from there, not from a
        // full lifetime, and a toast tells the user to use that code.
        QTest::newRow("already active") << "/login" << true << QJsonObject{{QStringLiteral("data"), sent(95, true)}}
                                        << 95 << true << int(OtpPurpose::login) << -1 << true;
        // A null "data" is not an error; the page then assumes 300 seconds.
        QTest::newRow("no lifetime") << "/register/parent" << false
                                     << QJsonObject{{QStringLiteral("data"), QJsonValue()}} << 300 << false
                                     << int(OtpPurpose::register_) << int(UserRole::parent) << false;
        // The lifetime comes in minutes alone: 2 times 60 gives the 120 seconds expected.
        QTest::newRow("minutes only") << "/login" << true
                                      << QJsonObject{{QStringLiteral("data"),
                                                      QJsonObject{{QStringLiteral("expiresInMinutes"), 2}}}}
                                      << 120 << false << int(OtpPurpose::login) << -1 << true;
    }
    void codeRequestOpensCodePage() {
        QFETCH(QString, path);
        QFETCH(bool, useCode);
        QFETCH(QJsonObject, answer);
        QFETCH(int, seconds);
        QFETCH(bool, alreadyActive);
        QFETCH(int, purpose);
        QFETCH(int, role);
        QFETCH(bool, passwordReset);
        server().onJson("POST", kOtpSend, 200, answer);
        // The added one stands for the phone page. Starting from a single page, the depth is 2
        // there and 3 once the code page lies on top.
        const size_t depth = _router->stack().size() + 1;
        OtpVerificationScreen* page = requestCode(path, QStringLiteral(" 771234567"), useCode);
        QVERIFY(page);
        QCOMPARE(_router->location(), QStringLiteral("/otp"));
        QCOMPARE(_router->stack().size(), depth + 1); // pushed over the phone page

        // The arguments travel in the route's extra data; reading them back shows what the phone
        // page handed over.
        const auto args = OtpScreenArgs::fromExtra(_router->current().extra);
        QVERIFY(args);
        QCOMPARE(args->phone, kPhone);
        QCOMPARE(int(args->purpose), purpose);
        QCOMPARE(args->role ? int(*args->role) : -1, role);
        QCOMPARE(args->passwordReset, passwordReset);
        QCOMPARE(args->expiresInSeconds, seconds);

        QCOMPARE(toastText(_window.get()), alreadyActive ? kAlreadyActive : QString());
        // The time left is rounded up, so the moments between building the page and this line do
        // not lower it: 298.9 seconds still count as 299. With a tick of one hour the label does
        // not change either.
        QCOMPARE(page->remainingSeconds(), seconds);
        // Both parts are padded to two digits: 299 seconds read 04:59, and 95 read 01:35.
        QCOMPARE(widget<QLabel>("otpCountdown")->text(), expiresIn(QStringLiteral("%1:%2")
                                                                       .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                                                       .arg(seconds % 60, 2, 10, QLatin1Char('0'))));
        QVERIFY(
            widget<QLabel>("otpPrompt")->text().startsWith(QStringLiteral("أدخل الرمز المرسل إلى واتساب على الرقم ")));
        QVERIFY(widget<QLabel>("otpPrompt")->text().contains(kPhone));
        // Recovery asks for a new password along with the code. The referral code and source are
        // offered to a registering parent only; a role of -1 or teacher leaves them out.
        QCOMPARE(edit("newPassword") != nullptr, passwordReset);
        QCOMPARE(edit("referralCode") != nullptr, role == int(UserRole::parent));
        QCOMPARE(widget<QComboBox>("onboardingSource") != nullptr, role == int(UserRole::parent));
        QCOMPARE(widget<BusyButton>("otpVerify")->label(), purpose == int(OtpPurpose::register_)
                                                               ? QStringLiteral("تأكيد وإنشاء الحساب")
                                                               : QStringLiteral("تأكيد ودخول"));
        // value(0) gives an empty request if none was recorded, so a missing one fails the
        // comparison and does not crash the test.
        const auto sentBody = server().requestsTo("POST", kOtpSend).value(0).json();
        QCOMPARE(sentBody[QStringLiteral("phone")].toString(), kPhone);

        // Back (Esc) returns to the phone page as it was left.
        QTest::keyClick(edit("otpCode"), Qt::Key_Escape);
        // The phone page stayed on the stack below, so the number must still be there, and the
        // button must not be left busy by the finished request.
        QTRY_VERIFY(current<PhoneLoginScreen>());
        QCOMPARE(edit("phone")->text(), QStringLiteral("771234567"));
        QVERIFY(!widget<BusyButton>("phoneSubmit")->isBusy());
    }

    // Checks that stop a code from being sent.
    void verifyGuards_data() {
        // The two password columns matter only in recovery rows, as the registration form has no
        // such fields.
        QTest::addColumn<bool>("passwordReset");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        QTest::newRow("five digits") << false << "12345"
                                     << ""
                                     << "" << kCodeLength;
        // The letter is dropped while typing, which leaves "12345", one digit short.
        QTest::newRow("letters are not typed") << false << "12a345"
                                               << ""
                                               << "" << kCodeLength;
        QTest::newRow("empty") << false << ""
                               << ""
                               << "" << kCodeLength;
        // The passwords are fine in this row, so the message can only be about the code.
        QTest::newRow("recovery, five digits") << true << "12345"
                                               << "1234567890"
                                               << "1234567890" << kCodeLength;
        // Both entries agree and the code is complete, so only the length of nine is at fault. The
        // next row has enough characters but differs in the last one.
        QTest::newRow("recovery, nine characters") << true << "123456"
                                                   << "123456789"
                                                   << "123456789" << kPasswordMismatch;
        QTest::newRow("recovery, mismatch") << true << "123456"
                                            << "1234567890"
                                            << "1234567891" << kPasswordMismatch;
        QTest::newRow("recovery, no confirmation") << true << "123456"
                                                   << "1234567890"
                                                   << "" << kPasswordMismatch;
    }
    void verifyGuards() {
        QFETCH(bool, passwordReset);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        // Recovery is reached through the toggle on /login, plain verification through
        // registration. A null page ends the test here.
        QVERIFY(passwordReset ? requestCode(QStringLiteral("/login"), kPhone, true)
                              : requestCode(QStringLiteral("/register/parent")));
        QCOMPARE(current<OtpVerificationScreen>()->args().passwordReset, passwordReset);
        if (passwordReset) {
            QVERIFY(edit("newPassword")->isVisible());
            QCOMPARE(edit("newPassword")->echoMode(), QLineEdit::Password);
            QCOMPARE(edit("confirmPassword")->echoMode(), QLineEdit::Password);
            QTest::keyClicks(edit("newPassword"), password);
            QTest::keyClicks(edit("confirmPassword"), confirmation);
        }
        enterCode(code);
        QCOMPARE(errorLine(), error);
        // The page turns busy before anything is sent: it never did.
        QVERIFY(!current<OtpVerificationScreen>()->isBusy());
        // Both addresses are checked, because recovery sends its code to the reset address and
        // registration to the verify address.
        QCOMPARE(server().count("POST", kOtpVerify), 0);
        QCOMPARE(server().count("POST", kPasswordReset), 0);
        // Typing clears the error.
        if (edit("otpCode")->text().isEmpty())
            QTest::keyClicks(edit("otpCode"), QStringLiteral("1"));
        else
            QTest::keyClick(edit("otpCode"), Qt::Key_Backspace);
        // Either kind of edit must clear it. The row with the empty code types a digit, since
        // Backspace would change nothing there.
        QVERIFY(errorLine().isEmpty());
    }

    // The time left comes from the code's deadline, not from counting ticks: a late tick (a busy machine, one that
    // slept) shows what is really left.
    void countdownFollowsTheDeadline() {
        // The test's clock starts at the real time but moves only when the test moves it. The
        // page's timer still fires in real time.
        _now = std::chrono::steady_clock::now();
        // The tick and clock are set before the push below, as the page receives them when it is
        // built. A tick of 5 ms makes the display catch up quickly after each jump.
        _timing.tick = 5ms;
        // The lambda reads _now at each call, so adding to _now is enough to move the page's time.
        _timing.now = [this] { return _now; };
        // Three seconds of lifetime keep the arithmetic short. The page is opened directly,
        // without asking the server for a code.
        OtpScreenArgs args{kPhone, OtpPurpose::register_, UserRole::parent, false, 3};
        _router->push(QStringLiteral("/otp"), args.toExtra());
        auto* page = current<OtpVerificationScreen>();
        QVERIFY(page);
        auto* clock = widget<QLabel>("otpCountdown");
        auto* verify = widget<BusyButton>("otpVerify");
        auto* resend = widget<BusyButton>("otpResend");
        QCOMPARE(clock->text(), expiresIn(QStringLiteral("00:03")));
        QVERIFY(clock->property("muted").toBool());
        // While the code is valid it can be verified but not requested again; after expiry the two
        // buttons trade places.
        QVERIFY(verify->isEnabled());
        QVERIFY(!resend->isEnabled());
        QCOMPARE(resend->label(), kResendLater);

        // Ticks in between change nothing; a second and a half later two seconds are left (counting up).
        auto* timer = page->findChild<QTimer*>();
        QVERIFY(timer);
        // Counting the ticks proves that the page did refresh its display while the clock stood
        // still; without it an unchanged label would prove nothing.
        QSignalSpy ticks(timer, &QTimer::timeout);
        QTRY_VERIFY(ticks.count() >= 3);
        QCOMPARE(clock->text(), expiresIn(QStringLiteral("00:03")));
        _now += 1500ms;
        QTRY_COMPARE(clock->text(), expiresIn(QStringLiteral("00:02")));
        QCOMPARE(page->remainingSeconds(), 2);
        // The machine sleeps past the deadline: the next tick shows the code expired.
        _now += 1h;
        QTRY_VERIFY(page->isExpired());
        // An expired code cannot become valid by itself, so the timer has nothing left to do.
        QVERIFY(!timer->isActive());
        QCOMPARE(clock->text(), kExpired);
        QVERIFY(clock->property("error").toBool());
        // The muted look has to go when the error look comes, or both styles would apply to the
        // label.
        QVERIFY(!clock->property("muted").toBool());
        QVERIFY(!verify->isEnabled());
        QVERIFY(resend->isEnabled());
        QCOMPARE(resend->label(), kResend);
        keepPicture(_window.get(), QStringLiteral("otp_expired"));

        // An expired code is not sent, even with Enter.
        QTest::keyClicks(edit("otpCode"), QStringLiteral("123456"));
        QTest::keyClick(edit("otpCode"), Qt::Key_Return);
        QVERIFY(!page->isBusy());
        QCOMPARE(server().count("POST", kOtpVerify), 0);
    }

    void resend_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("clock");
        QTest::newRow("new code") << 200 << QJsonObject{{QStringLiteral("data"), sent(300)}}
                                  << "تم إرسال رمز جديد إلى واتساب."
                                  << "" << expiresIn(QStringLiteral("05:00"));
        // The server keeps the old code, so the page counts its remaining 61 seconds, shown as
        // 01:01.
        QTest::newRow("still valid") << 200 << QJsonObject{{QStringLiteral("data"), sent(61, true)}}
                                     << "الرمز السابق ما زال صالحاً."
                                     << "" << expiresIn(QStringLiteral("01:01"));
        // A refusal goes to the error line and not into a toast, and the clock stays expired
        // because no new code exists.
        QTest::newRow("refused") << 429 << message(QStringLiteral("محاولات كثيرة، انتظر قليلاً")) << ""
                                 << "محاولات كثيرة، انتظر قليلاً" << kExpired;
    }
    void resend() {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, toast);
        QFETCH(QString, error);
        QFETCH(QString, clock);
        // The answer waits 200 ms, so the busy state can be checked right after the click. This
        // also replaces the default answer from init().
        server().on("POST", kOtpSend, [status, answer](const HttpFake::Request&) {
            auto reply = HttpFake::json(status, answer);
            reply.delay = 200ms;
            return reply;
        });
        // A lifetime of 0 opens the page already expired, which enables the resend button without
        // waiting for a countdown.
        OtpScreenArgs args{kPhone, OtpPurpose::register_, UserRole::teacher, false, 0};
        _router->push(QStringLiteral("/otp"), args.toExtra());
        auto* page = current<OtpVerificationScreen>();
        QVERIFY(page);
        QVERIFY(page->isExpired());
        auto* resendButton = widget<BusyButton>("otpResend");
        QTest::mouseClick(resendButton, Qt::LeftButton);
        QVERIFY(page->isResending());
        QVERIFY(resendButton->isBusy());
        QVERIFY(!resendButton->isEnabled());
        QTRY_VERIFY(!page->isResending());
        QCOMPARE(toastText(_window.get()), toast);
        QCOMPARE(errorLine(), error);
        QCOMPARE(widget<QLabel>("otpCountdown")->text(), clock);
        // After success the new code has to run out before another can be asked for, so resend is
        // off and verify on. After a refusal it is the other way round, and the user can try
        // again.
        QCOMPARE(resendButton->isEnabled(), !error.isEmpty());
        QCOMPARE(widget<BusyButton>("otpVerify")->isEnabled(), error.isEmpty());
        const auto requests = server().requestsTo("POST", kOtpSend);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].json()[QStringLiteral("phone")].toString(), kPhone);
        QCOMPARE(requests[0].json()[QStringLiteral("purpose")].toString(), QStringLiteral("REGISTER"));
    }

    // A registering parent's referral code and source go with the code; a teacher has neither.
    void registrationBody_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("referral");
        // The index to choose in the source list; -1 marks the teacher row, whose form has no
        // list.
        QTest::addColumn<int>("source");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject base{{QStringLiteral("phone"), kPhone},
                               {QStringLiteral("code"), QStringLiteral("123456")},
                               {QStringLiteral("purpose"), QStringLiteral("REGISTER")},
                               {QStringLiteral("role"), QStringLiteral("PARENT")}};
        QJsonObject both = base;
        both.insert(QStringLiteral("referralCode"), QStringLiteral("AB12X"));
        both.insert(QStringLiteral("onboardingSource"), QStringLiteral("صديق أو قريب"));
        QJsonObject sourceOnly = base;
        sourceOnly.insert(QStringLiteral("onboardingSource"), QStringLiteral("فيسبوك"));
        // Starts from the same base; insert() replaces the role that is already there.
        QJsonObject teacher = base;
        teacher.insert(QStringLiteral("role"), QStringLiteral("TEACHER"));
        // "  ab12x " is sent as "AB12X", without the spaces and in capitals. Index 4 is the entry
        // for a friend or relative.
        QTest::newRow("referral and source") << "/register/parent"
                                             << "  ab12x " << 4 << both;
        // Spaces alone count as no referral code, so only the source at index 1 is sent.
        QTest::newRow("blank referral") << "/register/parent"
                                        << "   " << 1 << sourceOnly;
        // Index 0 is the blank entry, which must leave the source key out and not send an empty
        // text.
        QTest::newRow("nothing chosen") << "/register/parent"
                                        << "" << 0 << base;
        QTest::newRow("teacher") << "/register/teacher"
                                 << "" << -1 << teacher;
    }
    void registrationBody() {
        QFETCH(QString, path);
        QFETCH(QString, referral);
        QFETCH(int, source);
        QFETCH(QJsonObject, expected);
        const bool parent = source >= 0;
        // The role in the answer fits the form, so the sign-in succeeds. With no children the
        // parent goes on to /onboarding-child, which the last check expects.
        server().onJson(
            "POST", kOtpVerify, 200,
            QJsonObject{{QStringLiteral("data"),
                         authData(parent ? QStringLiteral("PARENT") : QStringLiteral("TEACHER"), false, false)}});
        QVERIFY(requestCode(path));
        if (!parent) {
            // These fields are not built at all for a teacher, so the lookup gives null.
            QVERIFY(!edit("referralCode"));
            QVERIFY(!widget<QComboBox>("onboardingSource"));
            QVERIFY(!widget("onboardingSourceLabel"));
        } else {
            QTest::keyClicks(edit("referralCode"), referral);
            // The field changes the letters but keeps the spaces; they are removed only when the
            // code is sent.
            QCOMPARE(edit("referralCode")->text(), referral.toUpper()); // capitals as typed
            auto* choice = widget<QComboBox>("onboardingSource");
            // Five sources and the blank first entry. The count and the entries checked here tie
            // the indexes in the table to their texts.
            QCOMPARE(choice->count(), 6);
            QCOMPARE(choice->itemText(0), QString());
            QCOMPARE(choice->itemText(1), QStringLiteral("فيسبوك"));
            QCOMPARE(choice->itemText(5), QStringLiteral("أخرى"));
            choice->setCurrentIndex(source);
        }
        enterCode(QStringLiteral("123456"));
        // Waits for the request before reading it, since indexing an empty list would crash.
        QTRY_COMPARE(server().count("POST", kOtpVerify), 1);
        // The whole body is compared, so a role, source or referral key that should not be there
        // fails the test.
        QCOMPARE(server().requestsTo("POST", kOtpVerify)[0].json().toObject(), expected);
        QTRY_COMPARE(_router->location(), parent ? QStringLiteral("/onboarding-child") : QStringLiteral("/teacher"));
    }

    // Where a signed-in user lands, through the code and through recovery.
    void landing_data() {
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QString>("page");
        QTest::newRow("parent with children") << false << authData(QStringLiteral("PARENT"), false, true) << "/parent"
                                              << "ParentDashboardScreen";
        // When the server does not say whether there are children, the parent is treated as having
        // some and is not sent to set one up.
        QTest::newRow("parent, children unknown") << false << authData(QStringLiteral("PARENT")) << "/parent"
                                                  << "ParentDashboardScreen";
        QTest::newRow("parent without children")
            << false << authData(QStringLiteral("PARENT"), false, false) << "/onboarding-child"
            << "OnboardingChildSetupScreen";
        // The role is TEACHER, but the supervisor flag decides where this user lands.
        QTest::newRow("supervising teacher") << false << authData(QStringLiteral("TEACHER"), true) << "/supervisor"
                                             << "SupervisorDashboardScreen";
        QTest::newRow("teacher") << false << authData(QStringLiteral("TEACHER")) << "/teacher"
                                 << "TeacherDashboardScreen";
        QTest::newRow("supervisor") << false << authData(QStringLiteral("SUPERVISOR")) << "/supervisor"
                                    << "SupervisorDashboardScreen";
        QTest::newRow("student") << false << authData(QStringLiteral("STUDENT")) << "/student"
                                 << "StudentHomeScreen";
        // The supervisor flag is set on a parent here and must have no effect: it only changes
        // where a teacher lands.
        QTest::newRow("recovery, parent without children")
            << true << authData(QStringLiteral("PARENT"), true, false) << "/onboarding-child"
            << "OnboardingChildSetupScreen";
        QTest::newRow("recovery, supervising teacher")
            << true << authData(QStringLiteral("TEACHER"), true) << "/supervisor"
            << "SupervisorDashboardScreen";
        QTest::newRow("recovery, teacher") << true << authData(QStringLiteral("TEACHER")) << "/teacher"
                                           << "TeacherDashboardScreen";
    }
    void landing() {
        QFETCH(bool, recovery);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, landing);
        QFETCH(QString, page);
        server().onJson("POST", recovery ? kPasswordReset : kOtpVerify, 200,
                        QJsonObject{{QStringLiteral("data"), answer}});
        // Kept as a QPointer, so the test can see the code page being deleted after the sign-in.
        QPointer<OtpVerificationScreen> otp = recovery ? requestCode(QStringLiteral("/login"), kPhone, true)
                                                       : requestCode(QStringLiteral("/register/parent"));
        QVERIFY(otp);
        int navigations = 0;
        // Declared after the counter and therefore destroyed before it, which cuts the connection
        // first. A failing check returns early, and the lambda must not write to a counter that is
        // gone. Connecting only now also leaves out the navigations that led to the code page.
        QObject context;
        connect(_router.get(), &AppRouter::changed, &context, [&] { ++navigations; });
        if (recovery) {
            QTest::keyClicks(edit("newPassword"), QStringLiteral("new-password-1"));
            QTest::keyClicks(edit("confirmPassword"), QStringLiteral("new-password-1"));
        }
        enterCode(QStringLiteral("654321"));
        QTRY_COMPARE(_router->location(), landing);
        QCOMPARE(_router->stack().size(), size_t(1));
        QTRY_VERIFY(!otp); // the code page is gone, and nothing touched it afterwards
        // The address alone would not show that the view followed the router; the placeholder's
        // name does.
        QCOMPARE(_view->currentPage()->objectName(), QStringLiteral("placeholder_") + page);
        // One navigation when the redirect already led there; two when the landing differs from the role's home.
        QCOMPARE(navigations, landing == QLatin1String("/supervisor") &&
                                      answer[QStringLiteral("user")].toObject()[QStringLiteral("role")].toString() ==
                                          QLatin1String("TEACHER")
                                  ? 2
                                  : 1);
        QCOMPARE(auth().status(), AuthStatus::authenticated);
        if (recovery) {
            const auto body = server().requestsTo("POST", kPasswordReset).value(0).json();
            QCOMPARE(body[QStringLiteral("phone")].toString(), kPhone);
            QCOMPARE(body[QStringLiteral("code")].toString(), QStringLiteral("654321"));
            QCOMPARE(body[QStringLiteral("password")].toString(), QStringLiteral("new-password-1"));
            // The reset request both sets the password and signs the user in, so the code is not
            // sent to the verify address as well.
            QCOMPARE(server().count("POST", kOtpVerify), 0);
        }
    }

    // The code is checked but nobody is signed in: the page says why and stays usable.
    void verifyWithoutSignIn_data() {
        QTest::addColumn<bool>("codeRequested");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // The page is opened without a code request before it, so there is no session to verify
        // against. It must say so without sending anything.
        QTest::newRow("no code requested") << false << 200 << kSessionGone << 0;
        QTest::newRow("wrong code") << true << 400 << "الرمز غير صحيح" << 1;
        // The server accepts the code, but the role is ADMIN and the client refuses the account
        // itself.
        QTest::newRow("unserved role") << true << 200 << "استخدم برنامج الإدارة أو المالية لهذا الحساب" << 1;
    }
    void verifyWithoutSignIn() {
        QFETCH(bool, codeRequested);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, requests);
        server().onJson("POST", kOtpVerify, status,
                        status == 200 ? QJsonObject{{QStringLiteral("data"), authData(QStringLiteral("ADMIN"))}}
                                      : message(error));
        if (codeRequested) {
            QVERIFY(requestCode(QStringLiteral("/register/parent")));
        } else {
            // Skips the phone page. The arguments do hold a phone number, yet that is not enough,
            // because no code was requested in this session.
            OtpScreenArgs args{kPhone, OtpPurpose::register_, UserRole::parent, false, 300};
            _router->push(QStringLiteral("/otp"), args.toExtra());
        }
        QPointer<OtpVerificationScreen> page = current<OtpVerificationScreen>();
        QVERIFY(page);
        enterCode(QStringLiteral("123456"));
        QTRY_COMPARE(errorLine(), error);
        // The user has to be able to correct the code and try again, so neither the busy state nor
        // a disabled button may remain.
        QVERIFY(!page->isBusy());
        QVERIFY(widget<BusyButton>("otpVerify")->isEnabled());
        QCOMPARE(server().count("POST", kOtpVerify), requests);
        QCOMPARE(_router->location(), QStringLiteral("/otp"));
        // No part of a refused sign-in may be kept, even when the server's answer was a 200.
        QCOMPARE(auth().status(), AuthStatus::unauthenticated);
    }

    // A page closed while its request runs is left alone when the answer comes.
    void answerAfterPageClosed() {
        // The delay leaves time to close the page while the request is still open.
        server().on("POST", kOtpSend, [](const HttpFake::Request&) {
            auto reply = HttpFake::data(sent(300));
            reply.delay = 200ms;
            return reply;
        });
        QPointer<PhoneLoginScreen> page = openPhonePage(QStringLiteral("/register/parent"));
        QVERIFY(page);
        QTest::keyClicks(edit("phone"), kPhone);
        QTest::keyClick(edit("phone"), Qt::Key_Return);
        QVERIFY(page->isBusy());
        // The page goes while its own request is running, so code that resumes after the answer
        // must not touch it.
        QVERIFY(_router->pop());
        QTRY_VERIFY(!page);
        QTRY_COMPARE(server().count("POST", kOtpSend), 1);
        // The answer has been taken in (the pending phone is set just before the page would have been told).
        QTRY_VERIFY(auth().pendingPhone().has_value());
        // The late answer must not push the code page on top of the start page the user has
        // returned to.
        QCOMPARE(_router->location(), QStringLiteral("/"));
        QCOMPARE(_router->stack().size(), size_t(1));
    }

    // Makes pictures for people to look at and compares nothing with stored ones. It runs only
    // when the environment variable is set and is reported as skipped otherwise.
    void screenshots() {
        if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOTS"))
            QSKIP("QUORVANE_SCREENSHOTS is not set");
        QVERIFY(openPhonePage(QStringLiteral("/login")));
        keepPicture(_window.get(), QStringLiteral("phone_login"));
        server().onJson("POST", kPasswordLogin, 404,
                        message(QStringLiteral("لا يوجد حساب بهذا الرقم، أنشئ حساباً جديداً.")));
        QTest::keyClicks(edit("phone"), kPhone);
        QTest::keyClicks(edit("password"), QStringLiteral("long-password"));
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        // The switch button appears with the server's answer, so waiting for it makes sure the
        // picture shows the error.
        QTRY_VERIFY(widget<QPushButton>("switchToRegister")->isVisible());
        keepPicture(_window.get(), QStringLiteral("phone_login_error"));
        QTest::mouseClick(widget<QPushButton>("useCodeToggle"), Qt::LeftButton);
        keepPicture(_window.get(), QStringLiteral("phone_login_code"));
        // Returns to the start page, so the next series does not pile up on the sign-in page.
        _router->go(QStringLiteral("/"));

        QVERIFY(openPhonePage(QStringLiteral("/register/parent")));
        // Submitting the empty form puts the message about the missing phone number into the
        // picture.
        QTest::mouseClick(widget<QPushButton>("phoneSubmit"), Qt::LeftButton);
        keepPicture(_window.get(), QStringLiteral("phone_register_parent"));
        _router->go(QStringLiteral("/"));
        QVERIFY(openPhonePage(QStringLiteral("/register/teacher")));
        keepPicture(_window.get(), QStringLiteral("phone_register_teacher"));

        // Opened directly with a full international number, to show how the prompt looks with one.
        _router->push(QStringLiteral("/otp"), OtpScreenArgs{QStringLiteral("+967771234567"), OtpPurpose::register_,
                                                            UserRole::parent, false, 299}
                                                  .toExtra());
        QTest::keyClicks(edit("otpCode"), QStringLiteral("1234"));
        QTest::keyClicks(edit("referralCode"), QStringLiteral("ab12x"));
        keepPicture(_window.get(), QStringLiteral("otp_register_parent"));
        // No role and the recovery flag give the form with the new password; a lifetime of 0 shows
        // it expired from the start.
        _router->push(QStringLiteral("/otp"),
                      OtpScreenArgs{kPhone, OtpPurpose::login, std::nullopt, true, 0}.toExtra());
        keepPicture(_window.get(), QStringLiteral("otp_recovery_expired"));
    }
};

// Unlike the service tests these need a full QApplication, because they create and show widgets.
QTEST_MAIN(TestPhoneLoginScreens)
#include "tst_phone_login_screens.moc"
