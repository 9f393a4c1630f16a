/*
 * Collects a phone number and, for password sign-in, a password, then either signs in directly or
 * requests a code and pushes the code page. One class serves both login and registration, told
 * apart by the purpose, and on login _useCode switches to the code route. _refresh derives texts,
 * visibility and enabled states from the purpose, that switch, the busy flag and the current
 * error, so it has to run after any of them changes. _submit gathers the arguments that the code
 * page will need.
 */
#include "features/auth/ui/phone_login_screen.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/text_field.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "core/utils/error_text.h"
#include "features/auth/models/otp_screen_args.h"
#include "features/auth/models/phone_refusal.h"
#include "features/auth/models/yemeni_phone_validator.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/entry_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// OtpVerificationScreen has its own constant with the same value, and the messages spell the
// number out too, so a new limit has to be changed in all these places.
constexpr int kMinPasswordLength = 10;

const QString kPhoneHint = QStringLiteral("77xxxxxxx");

const QString kStartPath = QStringLiteral("/");
const QString kOtpPath = QStringLiteral("/otp");
const QString kRegisterPath = QStringLiteral("/register");
const QString kLoginPath = QStringLiteral("/login");

QString phoneMessage(const QString& text) {
    // The validator returns a key for a problem and nothing for a good number, which becomes the
    // empty text here. A key other than the one for a missing number gets the message about the
    // format.
    const auto key = YemeniPhoneValidator::validate(text);
    if (!key)
        return {};
    return *key == YemeniPhoneValidator::kErrorPhoneRequired
               ? PhoneLoginScreen::tr("الرجاء إدخال رقم الهاتف")
               : PhoneLoginScreen::tr("رقم هاتف يمني غير صحيح (مثال: 77xxxxxxx)");
}

// The teacher notice: an info icon beside the text, on a white card.
QFrame* noticeCard(const QString& text) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("teacherNotice"));
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(QStringLiteral("info"));
    icon->setObjectName(QStringLiteral("teacherNoticeIcon"));
    icon->setFont(materialicons::font(22));
    icon->setProperty("accentIcon", true);
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("teacherNoticeText"));
    label->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return card;
}

} // namespace

void goAfterSignIn(AppRouter& router, const QString& path) {
    // Works out where the router would really end up, since the redirect rule may lead from "/" to
    // another page; without a redirect the path itself is the target.
    const QString target = router.redirect(path).value_or(path);
    // Signing in can already have moved the router to the target, and going there again would be
    // redundant. The stack size matters as well: with other pages still on the stack, go is called
    // even if the location matches.
    if (router.stack().size() == 1 && router.location() == target)
        return;
    router.go(path);
}

PhoneLoginScreen::PhoneLoginScreen(AuthProvider& auth, AppRouter& router, OtpPurpose purpose,
                                   std::optional<UserRole> role, QWidget* parent)
    : PageScaffold(QString(), parent)
    , _auth(auth)
    , _router(router)
    , _purpose(purpose)
    , _busy([this](bool) { _refresh(); }) {
    setObjectName(QStringLiteral("PhoneLoginScreen"));
    // Registration is for a parent unless a teacher is asked for; sign-in has no role.
    if (_isRegistration())
        _role = role == UserRole::teacher ? UserRole::teacher : UserRole::parent;
    // Set here and not through the base constructor, because the title depends on _role, which has
    // only just been settled.
    setTitle(_title(_purpose, _role));

    auto* body = entrypage::formWithLogo();
    QVBoxLayout* column = body->column();

    if (_isRegistration() && _role == UserRole::teacher)
        column->addWidget(noticeCard(tr("حسابات المدرسين تتطلب فحصاً واعتماداً من الإدارة قبل التفعيل.")));

    _phone = new TextField(tr("رقم الهاتف"), QStringLiteral("phone"));
    _phone->setHint(kPhoneHint);
    _phone->setLeftToRight();
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Filters characters only, so a plus sign passes in any position. Whether the whole text is a
    // valid number is left to phoneMessage.
    _phone->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+]*")), _phone->edit()));
    _phone->setCheck(phoneMessage);
    column->addWidget(_phone);

    _password = new TextField(tr("كلمة المرور"), QStringLiteral("password"));
    _password->setPassword(true);
    // An empty text means the field is fine: nine characters give the message, ten give none.
    _password->setCheck([](const QString& text) {
        return text.size() < kMinPasswordLength ? tr("أدخل كلمة المرور (10 أحرف على الأقل)") : QString();
    });
    column->addWidget(_password);

    _error = new ErrorLine;
    _error->setAlignment(Qt::AlignCenter);
    column->addWidget(_error);

    // This link and the next both exist on every visit; _refresh shows one only when the purpose
    // and the last refusal call for it.
    _toRegister = entrypage::textButton(tr("إنشاء حساب جديد"), QStringLiteral("switchToRegister"));
    // Replaces this page where the code page is pushed, so switching between signing in and
    // registering does not pile up pages.
    connect(_toRegister, &QPushButton::clicked, this, [this] { _router.replace(kRegisterPath); });
    column->addWidget(_toRegister, 0, Qt::AlignHCenter);
    _toLogin = entrypage::textButton(tr("تسجيل الدخول"), QStringLiteral("switchToLogin"));
    connect(_toLogin, &QPushButton::clicked, this, [this] { _router.replace(kLoginPath); });
    column->addWidget(_toLogin, 0, Qt::AlignHCenter);

    _submitButton = BusyButton::raised(QString(), QStringLiteral("phoneSubmit"));
    connect(_submitButton, &QPushButton::clicked, this, &PhoneLoginScreen::_submit);
    column->addSpacing(4);
    column->addWidget(_submitButton);

    _useCodeToggle = entrypage::textButton(QString(), QStringLiteral("useCodeToggle"));
    connect(_useCodeToggle, &QPushButton::clicked, this, &PhoneLoginScreen::_toggleUseCode);
    column->addWidget(_useCodeToggle, 0, Qt::AlignHCenter);

    _note = new QLabel;
    _note->setObjectName(QStringLiteral("phoneNote"));
    _note->setProperty("muted", true);
    _note->setProperty("small", true);
    _note->setAlignment(Qt::AlignCenter);
    _note->setWordWrap(true);
    column->addWidget(_note);
    column->addStretch(1);

    connect(_phone, &TextField::submitted, this, &PhoneLoginScreen::_submit);
    connect(_password, &TextField::submitted, this, &PhoneLoginScreen::_submit);

    entrypage::setBody(*this, body, _router);
    setInitialFocus(_phone->edit());
    // Comes last because it uses widgets from the whole constructor, and it supplies the texts
    // that the submit button, the toggle and the note were created without.
    _refresh();
}

QString PhoneLoginScreen::_title(OtpPurpose purpose, std::optional<UserRole> role) {
    if (purpose == OtpPurpose::register_)
        return role == UserRole::teacher ? tr("إنشاء حساب مدرس") : tr("إنشاء حساب ولي أمر");
    return tr("تسجيل الدخول");
}

void PhoneLoginScreen::_toggleUseCode() {
    // Changing the route while a request runs would make the form disagree with what was sent, and
    // registration has no such choice.
    if (_busy || _isRegistration())
        return;
    _useCode = !_useCode;
    _error->clear();
    _refresh();
}

void PhoneLoginScreen::_refresh() {
    _password->setVisible(_usesPassword());
    // The links depend on the error text itself, so clearing or setting the error without a
    // refresh would leave an outdated link on the page.
    const QString error = _error->error();
    _toRegister->setVisible(!_isRegistration() && refusalSuggestsRegistering(error));
    _toLogin->setVisible(_isRegistration() && refusalSuggestsSigningIn(error));
    _submitButton->setLabel(_usesPassword() ? tr("تسجيل الدخول") : tr("إرسال رمز التحقق"));
    _submitButton->setBusy(_busy.isBusy());
    _useCodeToggle->setVisible(!_isRegistration());
    _useCodeToggle->setText(_useCode ? tr("العودة للدخول بكلمة المرور") : tr("نسيت كلمة المرور / تفعيل حساب قديم"));
    _useCodeToggle->setEnabled(!_busy.isBusy());
    _note->setText(_usesPassword() ? tr("تبقى جلستك محفوظة على هذا الجهاز. استخدم الاستعادة عند نسيان كلمة المرور.")
                                   : tr("سيصلك رمز مكوّن من 6 أرقام على واتساب، وهو صالح لمدة 5 دقائق."));
}

void PhoneLoginScreen::_submit() {
    // Enter in either field leads here as well as the button, so the busy check is what stops a
    // second request.
    if (_busy || !TextField::validateAll({_phone, _password}))
        return;
    const QString phone = _phone->text().trimmed();
    OtpScreenArgs args;
    args.phone = phone;
    args.purpose = _purpose;
    args.role = _isRegistration() ? _role : std::nullopt;
    // Asking for a code on login means recovering the account, so the code page will also ask for
    // a new password. In a registration this is false whatever _useCode holds.
    args.passwordReset = !_isRegistration() && _useCode;

    _error->clear();
    // Shared by both requests; the refresh lets a refusal bring up the matching link to register
    // or sign in.
    auto failed = [this](const QString& error) {
        _error->setError(error);
        _refresh();
    };
    if (_usesPassword()) {
        startTask(
            this, _busy,
            [this, phone, password = _password->text()] { return _auth.loginWithPassword(phone, password); },
            // The redirect rule leads on to the home page or to child onboarding.
            [this] { goAfterSignIn(_router, kStartPath); }, failed);
        return;
    }
    // The arguments are copied into the reply handler, which is mutable because the lifetime is
    // known only once the reply arrives.
    startTask(
        this, _busy, [this, phone, purpose = args.purpose] { return _auth.sendOtp(phone, purpose); },
        [this, args](OtpSendResult sent) mutable {
            // A code that is still active is no failure: the user goes on to the code page either
            // way and enters the earlier one.
            if (sent.alreadyActive)
                Toast::showOn(this, tr("الرمز السابق ما زال صالحاً، أدخله للمتابعة."), kAlreadyActiveMessageDuration);
            args.expiresInSeconds = sent.expiresInSeconds;
            _router.push(kOtpPath, args.toExtra());
        },
        failed);
}
