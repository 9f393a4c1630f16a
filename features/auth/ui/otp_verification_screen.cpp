/*
 * Runs the code page around a deadline, which decides whether verifying or resending is open.
 * _startCountdown sets the deadline, _tick derives the seconds left from it, and _refresh carries
 * that value and the two busy flags over to the labels and buttons. _verify checks the form, then
 * runs either a password reset or a code sign-in as a page task and moves on to the landing path.
 * _resend requests another code once the current one has expired and starts the countdown again
 * with the lifetime in the reply.
 */
#include "features/auth/ui/otp_verification_screen.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/text_field.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/entry_page.h"
#include "features/auth/ui/phone_login_screen.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCodePixelSize = 26;
constexpr int kCodeLetterSpacing = 12;

const QString kCodeHint = QStringLiteral("------");
// How the parent heard of the platform: the option's Arabic text is the value sent, whatever the language shown.
constexpr const char* kSources[] = {
    QT_TRANSLATE_NOOP("OtpVerificationScreen", "فيسبوك"), QT_TRANSLATE_NOOP("OtpVerificationScreen", "انستقرام"),
    QT_TRANSLATE_NOOP("OtpVerificationScreen", "واتساب"), QT_TRANSLATE_NOOP("OtpVerificationScreen", "صديق أو قريب"),
    QT_TRANSLATE_NOOP("OtpVerificationScreen", "أخرى")};

const QString kStartPath = QStringLiteral("/");
const QString kOnboardingPath = QStringLiteral("/onboarding-child");
const QString kSupervisorPath = QStringLiteral("/supervisor");

// Keeps a phone number such as "+967…" in one left-to-right piece inside the Arabic sentence.
QString isolatedLeftToRight(const QString& text) {
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without them the plus sign, which
    // has no strong direction, could be drawn at the wrong end of the number.
    return QChar(0x2066) + text + QChar(0x2069);
}

// A password reset signs the user in as well.
QCoro::Task<bool> resetAndSignIn(AuthProvider& auth, QString phone, QString code, QString newPassword) {
    // The true below is reached only when the reset did not throw, which gives the reset the same
    // kind of result as a code sign-in. The strings are taken by value so that they live in the
    // coroutine's frame while it is suspended.
    co_await auth.resetPassword(std::move(phone), std::move(code), std::move(newPassword));
    co_return true;
}

void setLabelRole(QLabel* label, const char* on, const char* off) {
    // One property is set and the other cleared, so the two styles never apply together. The style
    // is then applied again because Qt does not react to a changed property by itself.
    label->setProperty(on, true);
    label->setProperty(off, false);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

OtpVerificationScreen::OtpVerificationScreen(AuthProvider& auth, AppRouter& router, OtpScreenArgs args, Timing timing,
                                             QWidget* parent)
    : PageScaffold(tr("التحقق من الرمز"), parent)
    , _auth(auth)
    , _router(router)
    , _args(std::move(args))
    , _timing(timing)
    , _busy([this](bool) { _refresh(); })
    , _resending([this](bool) { _refresh(); }) {
    setObjectName(QStringLiteral("OtpVerificationScreen"));
    if (_args.purpose == OtpPurpose::register_)
        _args.passwordReset = false; // a new account has no password to reset

    _timer = new QTimer(this);
    _timer->setInterval(_timing.tick);
    // Must be settled before _startCountdown reads the clock at the end of the constructor, since
    // calling an empty std::function throws.
    if (!_timing.now)
        _timing.now = [] { return std::chrono::steady_clock::now(); };
    connect(_timer, &QTimer::timeout, this, &OtpVerificationScreen::_tick);

    auto* body = entrypage::formWithLogo();
    QVBoxLayout* column = body->column();

    // The number as typed: plain text.
    _prompt = plainLabel(tr("أدخل الرمز المرسل إلى واتساب على الرقم %1").arg(isolatedLeftToRight(_args.phone)));
    _prompt->setObjectName(QStringLiteral("otpPrompt"));
    _prompt->setAlignment(Qt::AlignCenter);
    _prompt->setWordWrap(true);
    column->addWidget(_prompt);

    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("otpCode"));
    _code->setMaxLength(kCodeLength);
    // Partial input has to count as acceptable, because QLineEdit holds back returnPressed while
    // its validator is not satisfied. With {0,6}, Enter on "123" still reaches _verify, which then
    // explains that six digits are needed.
    _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _code));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setLayoutDirection(Qt::LeftToRight);
    _code->setAlignment(Qt::AlignCenter);
    _code->setPlaceholderText(kCodeHint);
    QFont codeFont = _code->font();
    codeFont.setPixelSize(kCodePixelSize);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, kCodeLetterSpacing);
    _code->setFont(codeFont);
    // textEdited comes only from the user's typing, so _error, created further down, exists by the
    // time this runs.
    connect(_code, &QLineEdit::textEdited, this, [this] { _error->clear(); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { _verify(); });
    column->addWidget(_code);

    // Outside a password reset both pointers stay null, so code that reads them has to check
    // passwordReset first, as _verify does.
    if (_args.passwordReset) {
        _newPassword = new TextField(tr("كلمة المرور الجديدة"), QStringLiteral("newPassword"));
        _newPassword->setPassword(true);
        _confirmPassword = new TextField(tr("تأكيد كلمة المرور"), QStringLiteral("confirmPassword"));
        _confirmPassword->setPassword(true);
        for (TextField* field : {_newPassword, _confirmPassword}) {
            connect(field, &TextField::submitted, this, [this] { _verify(); });
            column->addWidget(field);
        }
    }

    _countdown = new QLabel;
    _countdown->setObjectName(QStringLiteral("otpCountdown"));
    _countdown->setAlignment(Qt::AlignCenter);
    column->addWidget(_countdown);

    // _referral and _source exist only for a registering parent and stay null otherwise; _verify
    // asks the same question before it reads them.
    if (_isParentRegistration()) {
        _referral = new TextField(tr("كود الإحالة (اختياري)"), QStringLiteral("referralCode"));
        _referral->setLeftToRight();
        _referral->edit()->addAction(materialicons::icon(QStringLiteral("card_giftcard"), themecolors::muted, 20),
                                     QLineEdit::LeadingPosition);
        connect(_referral->edit(), &QLineEdit::textEdited, this, &OtpVerificationScreen::_upperCaseReferral);
        connect(_referral, &TextField::submitted, this, [this] { _verify(); });
        column->addWidget(_referral);

        auto* sourceLabel = new QLabel(tr("كيف عرفت عن المنصة؟ (اختياري)"));
        sourceLabel->setObjectName(QStringLiteral("onboardingSourceLabel"));
        sourceLabel->setProperty("fieldLabel", true);
        _source = new QComboBox;
        _source->setObjectName(QStringLiteral("onboardingSource"));
        _source->addItem(QString()); // no answer
        // The visible text is translated while the item data keeps the Arabic source, and _verify
        // reads the data.
        for (const char* source : kSources)
            _source->addItem(tr(source), QString::fromUtf8(source));
        sourceLabel->setBuddy(_source);
        auto* sourceBox = new QVBoxLayout;
        sourceBox->setSpacing(6);
        sourceBox->addWidget(sourceLabel);
        sourceBox->addWidget(_source);
        column->addLayout(sourceBox);
    }

    _error = new ErrorLine;
    _error->setAlignment(Qt::AlignCenter);
    column->addWidget(_error);

    _verifyButton =
        BusyButton::raised(_args.purpose == OtpPurpose::register_ ? tr("تأكيد وإنشاء الحساب") : tr("تأكيد ودخول"),
                           QStringLiteral("otpVerify"));
    connect(_verifyButton, &QPushButton::clicked, this, [this] { _verify(); });
    column->addWidget(_verifyButton);

    _resendButton = new BusyButton(QString());
    _resendButton->setObjectName(QStringLiteral("otpResend"));
    _resendButton->setFlat(true);
    _resendButton->setCursor(Qt::PointingHandCursor);
    connect(_resendButton, &QPushButton::clicked, this, [this] { _resend(); });
    column->addWidget(_resendButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    entrypage::setBody(*this, body, _router);
    setInitialFocus(_code);
    // Comes last because it ends in _refresh, which uses the countdown label and both buttons.
    _startCountdown(_args.expiresInSeconds);
}

QString OtpVerificationScreen::_clock(int seconds) {
    // 300 seconds give "05:00" and 59 give "00:59". There is no hour part, so 3600 seconds show as
    // "60:00".
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString OtpVerificationScreen::_landingPath() const {
    const auto role = _auth.role();
    // Without a role there is no home page to choose, so the user goes to the start path.
    if (!role)
        return kStartPath;
    // The role alone is not enough: a parent without children goes to onboarding first, and a
    // teacher with the supervisor flag lands where a supervisor does. With no default case,
    // compilers can warn when a new role is not handled here.
    switch (*role) {
    case UserRole::parent:
        return _auth.hasChildren() ? homePath(UserRole::parent) : kOnboardingPath;
    case UserRole::teacher:
        return _auth.isSupervisor() ? kSupervisorPath : homePath(UserRole::teacher);
    case UserRole::supervisor:
        return kSupervisorPath;
    case UserRole::student:
        return homePath(UserRole::student);
    }
    return kStartPath;
}

void OtpVerificationScreen::_startCountdown(int seconds) {
    _timer->stop();
    // A negative lifetime counts as zero, which means the code is expired at once and a resend is
    // open.
    _deadline = _timing.now() + std::chrono::seconds(std::max(0, seconds));
    // Called directly so that _remaining and the labels are right immediately, not one interval
    // later. The timer is then started only if time is left.
    _tick();
    if (_remaining > 0)
        _timer->start();
}

void OtpVerificationScreen::_tick() {
    // The time left comes from the deadline, so a late tick (a busy machine, a sleeping one) cannot make the code
    // look valid for longer than it is.
    const auto left = _deadline - _timing.now();
    // Adding one second less a millisecond before the integer division rounds up: 1 ms and 1000 ms
    // left both give 1, and 1001 ms gives 2. Zero is therefore not shown while a whole millisecond
    // remains, which matters because isExpired goes by this number.
    const auto second = std::chrono::milliseconds(std::chrono::seconds(1));
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left);
    _remaining = milliseconds.count() <= 0 ? 0 : int((milliseconds + second - std::chrono::milliseconds(1)) / second);
    if (_remaining == 0)
        _timer->stop();
    _refresh();
}

void OtpVerificationScreen::_upperCaseReferral(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    // setText does not emit textEdited, so this slot is not entered again. It does move the cursor
    // to the end, which would disturb typing in the middle of the code, so the old position is
    // restored, limited to the length of the new text.
    QLineEdit* edit = _referral->edit();
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(std::min(cursor, int(upper.size())));
}

void OtpVerificationScreen::_refresh() {
    // Runs on every tick as well as on state changes, so it works out everything from the current
    // state and can be repeated at will.
    if (isExpired()) {
        _countdown->setText(tr("انتهت صلاحية الرمز"));
        setLabelRole(_countdown, "error", "muted");
    } else {
        _countdown->setText(tr("ينتهي الرمز خلال %1").arg(_clock(_remaining)));
        setLabelRole(_countdown, "muted", "error");
    }
    _verifyButton->setBusy(_busy.isBusy());
    // Verifying needs time left and resending needs none, so the two buttons are not enabled
    // together. _verify and _resend begin with the same conditions.
    _verifyButton->setEnabled(!_busy && !isExpired());
    _resendButton->setLabel(isExpired() ? tr("إعادة إرسال الرمز") : tr("يمكنك طلب رمز جديد بعد انتهاء المدة"));
    _resendButton->setBusy(_resending.isBusy());
    _resendButton->setEnabled(isExpired() && !_resending);
}

void OtpVerificationScreen::_verify() {
    // Enter in a field calls this without going through the button, so the button's disabled state
    // alone would not stop a second request or an expired code.
    if (_busy || isExpired())
        return;
    const QString code = _code->text().trimmed();
    if (code.size() != kCodeLength) {
        _error->setError(tr("أدخل الرمز المكوّن من 6 أرقام"));
        return;
    }
    const bool reset = _args.passwordReset;
    const QString newPassword = reset ? _newPassword->text() : QString();
    // Testing reset first keeps the null _confirmPassword from being read on other visits. Nine
    // characters are refused and ten accepted, and the text is compared untrimmed, so spaces count
    // as part of the password.
    if (reset && (newPassword.size() < kMinPasswordLength || newPassword != _confirmPassword->text())) {
        _error->setError(tr("أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق"));
        return;
    }
    std::optional<QString> referralCode;
    std::optional<QString> source;
    // Optional answers stay nullopt when not given, so a referral code of blanks is the same as
    // none. Index 0 is the empty row, which is why a source counts only from index 1.
    if (_isParentRegistration()) {
        const QString referral = _referral->text().trimmed();
        if (!referral.isEmpty())
            referralCode = referral;
        if (_source->currentIndex() > 0)
            source = _source->currentData().toString();
    }

    _error->clear();
    // Signing in moves the router on, which closes this page after the current event: the landing happens
    // while it is still there.
    startTask(
        this, _busy,
        [this, reset, code, newPassword, source, referralCode] {
            // A reset needs just the phone, the code and the new password; the role, source and
            // referral code go only with the other call. The form values are captured by value, so
            // later edits do not change the request.
            return reset ? resetAndSignIn(_auth, _args.phone, code, newPassword)
                         : _auth.verifyOtpAndLogin(code, _args.purpose, source, referralCode, _args.role);
        },
        [this](bool signedIn) {
            // A false result carries no error text and gets a fixed message here, while a failure
            // with a text goes to the handler below.
            if (signedIn)
                goAfterSignIn(_router, _landingPath());
            else
                _error->setError(tr("انتهت الجلسة، ارجع وأعد إرسال الرمز."));
        },
        [this](const QString& error) {
            // The page stays open after a failure, so the code can be tried again while time
            // remains.
            _error->setError(error);
            _refresh();
        });
}

void OtpVerificationScreen::_resend() {
    // Tests the reverse of _verify's time condition: a new code can be requested only after the
    // countdown has run out.
    if (_resending || !isExpired())
        return;
    _error->clear();
    startTask(
        this, _resending, [this] { return _auth.sendOtp(_args.phone, _args.purpose); },
        [this](OtpSendResult sent) {
            // Also done when the earlier code is still active: the reply's lifetime replaces the
            // countdown that had reached zero, which opens verifying again. Only the message
            // differs.
            _startCountdown(sent.expiresInSeconds);
            Toast::showOn(this,
                          sent.alreadyActive ? tr("الرمز السابق ما زال صالحاً.") : tr("تم إرسال رمز جديد إلى واتساب."),
                          _timing.message);
        },
        [this](const QString& error) {
            _error->setError(error);
            _refresh();
        });
}
