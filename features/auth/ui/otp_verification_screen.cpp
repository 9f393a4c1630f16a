#include "features/auth/ui/otp_verification_screen.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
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
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCodePixelSize = 26;
constexpr int kCodeLetterSpacing = 12;

const QString kTitle = QStringLiteral("التحقق من الرمز");
const QString kPrompt = QStringLiteral("أدخل الرمز المرسل إلى واتساب على الرقم ");
const QString kCodeHint = QStringLiteral("------");
const QString kNewPassword = QStringLiteral("كلمة المرور الجديدة");
const QString kConfirmPassword = QStringLiteral("تأكيد كلمة المرور");
const QString kExpiresIn = QStringLiteral("ينتهي الرمز خلال ");
const QString kExpired = QStringLiteral("انتهت صلاحية الرمز");
const QString kReferral = QStringLiteral("كود الإحالة (اختياري)");
const QString kSourceLabel = QStringLiteral("كيف عرفت عن المنصة؟ (اختياري)");
const QStringList kSources = {QStringLiteral("فيسبوك"), QStringLiteral("انستقرام"), QStringLiteral("واتساب"),
                              QStringLiteral("صديق أو قريب"), QStringLiteral("أخرى")};
const QString kConfirmAndRegister = QStringLiteral("تأكيد وإنشاء الحساب");
const QString kConfirmAndSignIn = QStringLiteral("تأكيد ودخول");
const QString kResend = QStringLiteral("إعادة إرسال الرمز");
const QString kResendLater = QStringLiteral("يمكنك طلب رمز جديد بعد انتهاء المدة");
const QString kCodeLengthError = QStringLiteral("أدخل الرمز المكوّن من 6 أرقام");
const QString kPasswordError = QStringLiteral("أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق");
const QString kSessionGone = QStringLiteral("انتهت الجلسة، ارجع وأعد إرسال الرمز.");
const QString kStillValid = QStringLiteral("الرمز السابق ما زال صالحاً.");
const QString kNewCodeSent = QStringLiteral("تم إرسال رمز جديد إلى واتساب.");

const QString kStartPath = QStringLiteral("/");
const QString kOnboardingPath = QStringLiteral("/onboarding-child");
const QString kSupervisorPath = QStringLiteral("/supervisor");

// Keeps a phone number such as "+967…" in one left-to-right piece inside the Arabic sentence.
QString isolatedLeftToRight(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

void setLabelRole(QLabel* label, const char* on, const char* off) {
    label->setProperty(on, true);
    label->setProperty(off, false);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

OtpVerificationScreen::OtpVerificationScreen(AuthProvider& auth, AppRouter& router, OtpScreenArgs args, Timing timing,
                                             QWidget* parent)
    : PageScaffold(kTitle, parent)
    , _auth(auth)
    , _router(router)
    , _args(std::move(args))
    , _timing(timing) {
    setObjectName(QStringLiteral("OtpVerificationScreen"));
    if (_args.purpose == OtpPurpose::register_)
        _args.passwordReset = false; // a new account has no password to reset

    _timer = new QTimer(this);
    _timer->setInterval(_timing.tick);
    connect(_timer, &QTimer::timeout, this, &OtpVerificationScreen::_tick);

    auto* body = entrypage::formWithLogo();
    QVBoxLayout* column = body->column();

    _prompt = new QLabel(kPrompt + isolatedLeftToRight(_args.phone));
    _prompt->setObjectName(QStringLiteral("otpPrompt"));
    _prompt->setAlignment(Qt::AlignCenter);
    _prompt->setWordWrap(true);
    column->addWidget(_prompt);

    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("otpCode"));
    _code->setMaxLength(kCodeLength);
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
    connect(_code, &QLineEdit::textEdited, this, [this] { _error->clear(); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { (void)_verify(); });
    column->addWidget(_code);

    if (_args.passwordReset) {
        _newPassword = new TextField(kNewPassword, QStringLiteral("newPassword"));
        _newPassword->setPassword(true);
        _confirmPassword = new TextField(kConfirmPassword, QStringLiteral("confirmPassword"));
        _confirmPassword->setPassword(true);
        for (TextField* field : {_newPassword, _confirmPassword}) {
            connect(field, &TextField::submitted, this, [this] { (void)_verify(); });
            column->addWidget(field);
        }
    }

    _countdown = new QLabel;
    _countdown->setObjectName(QStringLiteral("otpCountdown"));
    _countdown->setAlignment(Qt::AlignCenter);
    column->addWidget(_countdown);

    if (_isParentRegistration()) {
        _referral = new TextField(kReferral, QStringLiteral("referralCode"));
        _referral->setLeftToRight();
        _referral->edit()->addAction(materialicons::icon(QStringLiteral("card_giftcard"), themecolors::muted, 20),
                                     QLineEdit::LeadingPosition);
        connect(_referral->edit(), &QLineEdit::textEdited, this, &OtpVerificationScreen::_upperCaseReferral);
        connect(_referral, &TextField::submitted, this, [this] { (void)_verify(); });
        column->addWidget(_referral);

        auto* sourceLabel = new QLabel(kSourceLabel);
        sourceLabel->setObjectName(QStringLiteral("onboardingSourceLabel"));
        sourceLabel->setProperty("fieldLabel", true);
        _source = new QComboBox;
        _source->setObjectName(QStringLiteral("onboardingSource"));
        _source->addItem(QString()); // no answer
        _source->addItems(kSources);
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

    _verifyButton = BusyButton::raised(_args.purpose == OtpPurpose::register_ ? kConfirmAndRegister : kConfirmAndSignIn,
                                       QStringLiteral("otpVerify"));
    connect(_verifyButton, &QPushButton::clicked, this, [this] { (void)_verify(); });
    column->addWidget(_verifyButton);

    _resendButton = new BusyButton(kResendLater);
    _resendButton->setObjectName(QStringLiteral("otpResend"));
    _resendButton->setFlat(true);
    _resendButton->setCursor(Qt::PointingHandCursor);
    connect(_resendButton, &QPushButton::clicked, this, [this] { (void)_resend(); });
    column->addWidget(_resendButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    entrypage::setBody(*this, body, _router);
    setFocusProxy(_code);
    _startCountdown(_args.expiresInSeconds);
}

QString OtpVerificationScreen::_clock(int seconds) {
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString OtpVerificationScreen::_landingPath() const {
    const auto role = _auth.role();
    if (!role)
        return kStartPath;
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
    _remaining = std::max(0, seconds);
    if (_remaining > 0)
        _timer->start();
    _refresh();
}

void OtpVerificationScreen::_tick() {
    if (_remaining > 1) {
        --_remaining;
    } else {
        _timer->stop();
        _remaining = 0;
    }
    _refresh();
}

void OtpVerificationScreen::_upperCaseReferral(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    QLineEdit* edit = _referral->edit();
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(std::min(cursor, int(upper.size())));
}

void OtpVerificationScreen::_refresh() {
    if (isExpired()) {
        _countdown->setText(kExpired);
        setLabelRole(_countdown, "error", "muted");
    } else {
        _countdown->setText(kExpiresIn + _clock(_remaining));
        setLabelRole(_countdown, "muted", "error");
    }
    _verifyButton->setBusy(_busy);
    _verifyButton->setEnabled(!_busy && !isExpired());
    _resendButton->setLabel(isExpired() ? kResend : kResendLater);
    _resendButton->setBusy(_resending);
    _resendButton->setEnabled(isExpired() && !_resending);
}

QCoro::Task<> OtpVerificationScreen::_verify() {
    if (_busy || isExpired())
        co_return;
    const QString code = _code->text().trimmed();
    if (code.size() != kCodeLength) {
        _error->setError(kCodeLengthError);
        co_return;
    }
    const bool reset = _args.passwordReset;
    const QString newPassword = reset ? _newPassword->text() : QString();
    if (reset && (newPassword.size() < kMinPasswordLength || newPassword != _confirmPassword->text())) {
        _error->setError(kPasswordError);
        co_return;
    }
    std::optional<QString> referralCode;
    std::optional<QString> source;
    if (_isParentRegistration()) {
        const QString referral = _referral->text().trimmed();
        if (!referral.isEmpty())
            referralCode = referral;
        if (_source->currentIndex() > 0)
            source = _source->currentText();
    }

    QPointer<OtpVerificationScreen> self(this);
    // Signing in moves the router on, which closes this page: keep what is needed afterwards.
    AuthProvider& auth = _auth;
    AppRouter& router = _router;
    const OtpScreenArgs args = _args;

    _busy = true;
    _error->clear();
    _refresh();
    try {
        bool signedIn = true;
        if (reset)
            co_await auth.resetPassword(args.phone, code, newPassword);
        else
            signedIn = co_await auth.verifyOtpAndLogin(code, args.purpose, source, referralCode, args.role);
        if (!self)
            co_return;
        if (signedIn)
            goAfterSignIn(router, auth, _landingPath());
        else
            _error->setError(kSessionGone);
    } catch (...) {
        if (self)
            _error->setError(errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    _busy = false;
    _refresh();
}

QCoro::Task<> OtpVerificationScreen::_resend() {
    if (_resending || !isExpired())
        co_return;
    QPointer<OtpVerificationScreen> self(this);
    AuthProvider& auth = _auth;
    const QString phone = _args.phone;
    const OtpPurpose purpose = _args.purpose;

    _resending = true;
    _error->clear();
    _refresh();
    try {
        const OtpSendResult sent = co_await auth.sendOtp(phone, purpose);
        if (!self)
            co_return;
        _startCountdown(sent.expiresInSeconds);
        Toast::showOn(this, sent.alreadyActive ? kStillValid : kNewCodeSent, _timing.message);
    } catch (...) {
        if (self)
            _error->setError(errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    _resending = false;
    _refresh();
}
