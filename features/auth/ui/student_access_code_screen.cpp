#include "features/auth/ui/student_access_code_screen.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/text_field.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/entry_page.h"
#include "features/auth/ui/phone_login_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kNormalExplanation =
    QStringLiteral("أدخل رقمك الأكاديمي وكلمة المرور. فعّل الحساب بالرمز عند الدخول الأول.");
const QString kCodeExplanation =
    QStringLiteral("احصل على رمز التفعيل أو الاستعادة من ولي أمرك. لا يصدر الرمز قبل الاعتماد المالي.");
const QString kAcademicIdLabel = QStringLiteral("الرقم الأكاديمي");
const QString kAcademicIdHint = QStringLiteral("QRV-…");
const QString kCodeLabel = QStringLiteral("رمز ولي الأمر");
const QString kCodeHint = QStringLiteral("123456");
const QString kPasswordLabel = QStringLiteral("كلمة المرور");
const QString kNewPasswordLabel = QStringLiteral("كلمة المرور الجديدة");
const QString kConfirmationLabel = QStringLiteral("تأكيد كلمة المرور");
const QString kSignIn = QStringLiteral("دخول");
const QString kActivate = QStringLiteral("تفعيل الحساب");
const QString kSaveAndSignIn = QStringLiteral("حفظ كلمة المرور والدخول");
const QString kVerifying = QStringLiteral("جارٍ التحقق…");
const QString kFirstSignIn = QStringLiteral("الدخول الأول — تفعيل برمز ولي الأمر");
const QString kBackToPassword = QStringLiteral("الدخول بالرقم الأكاديمي وكلمة المرور");
const QString kForgotPassword = QStringLiteral("نسيت كلمة المرور");
const QString kBackToSignIn = QStringLiteral("العودة للدخول");
const QString kRequired = QStringLiteral("هذا الحقل مطلوب");
const QString kTooShort = QStringLiteral("10 أحرف على الأقل");
const QString kMismatch = QStringLiteral("كلمتا المرور غير متطابقتين");
const QString kInvalidCode = QStringLiteral("رمز الدخول غير صالح");
const QString kStudentHome = QStringLiteral("/student");

constexpr int kSchoolIconSize = 52;
} // namespace

StudentAccessCodeScreen::StudentAccessCodeScreen(AuthProvider& auth, AppRouter& router, QWidget* parent)
    : PageScaffold(QStringLiteral("دخول الطالب"), parent)
    , _auth(auth)
    , _router(router) {
    setObjectName(QStringLiteral("StudentAccessCodeScreen"));

    auto* body = new CenteredColumn(entrypage::kColumnWidth);
    QVBoxLayout* column = body->column();
    column->setSpacing(0);
    // Room at the sides for the card's shadow.
    column->setContentsMargins(8, 0, 8, 0);

    auto* icon = new QLabel(QStringLiteral("school"));
    icon->setObjectName(QStringLiteral("schoolIcon"));
    icon->setFont(materialicons::font(kSchoolIconSize));
    icon->setAlignment(Qt::AlignCenter);
    icon->setForegroundRole(QPalette::Highlight);
    icon->setStyleSheet(QStringLiteral("color: palette(highlight);"));

    _explanation = new QLabel;
    _explanation->setObjectName(QStringLiteral("explanation"));
    _explanation->setProperty("muted", true);
    _explanation->setAlignment(Qt::AlignCenter);
    _explanation->setWordWrap(true);

    _identifier = new TextField(kAcademicIdLabel, QStringLiteral("identifierField"));
    _identifier->setLeftToRight();
    _identifier->setCheck([](const QString& text) { return text.trimmed().isEmpty() ? kRequired : QString(); });

    _password = new TextField(kPasswordLabel, QStringLiteral("passwordField"));
    // Passwords are typed left to right, with the show/hide button at their end. The direction goes first:
    // the field keeps its text clear of the button on the side the direction gives when the button is made.
    _password->setLeftToRight();
    _password->setPassword(true);
    _password->setCheck([](const QString& text) { return text.size() < kMinPasswordLength ? kTooShort : QString(); });

    _confirmation = new TextField(kConfirmationLabel, QStringLiteral("confirmationField"));
    _confirmation->setLeftToRight();
    _confirmation->setPassword(true);
    _confirmation->setCheck([this](const QString& text) { return text != _password->text() ? kMismatch : QString(); });

    _error = new ErrorLine(QStringLiteral("errorText"));
    _submitButton = BusyButton::raised(kSignIn, QStringLiteral("submitButton"));

    _activationButton = entrypage::textButton(QString(), QStringLiteral("activationModeButton"));
    _resetButton = entrypage::textButton(QString(), QStringLiteral("resetModeButton"));
    for (QPushButton* button : {_activationButton, _resetButton})
        button->setStyleSheet(QStringLiteral("padding: 8px 12px;"));
    _modeSeparator = new QFrame;
    _modeSeparator->setObjectName(QStringLiteral("modeSeparator"));
    _modeSeparator->setFixedSize(1, 18);
    _modeSeparator->setStyleSheet(QStringLiteral("background: %1;").arg(themecolors::fieldBorder.name()));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("formCard"));
    card->setProperty("card", true);
    applyCardShadow(card);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(22, 16, 22, 20);
    form->setSpacing(8);
    form->addWidget(_identifier);
    form->addWidget(_password);
    form->addWidget(_confirmation);
    form->addWidget(_error);
    form->addSpacing(4);
    form->addWidget(_submitButton);

    column->addWidget(icon);
    column->addSpacing(4);
    column->addWidget(_explanation);
    column->addSpacing(14);
    column->addWidget(card);
    column->addSpacing(8);
    // The two ways to another mode side by side, under the form.
    auto* modes = new QHBoxLayout;
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(4);
    modes->addStretch(1);
    modes->addWidget(_activationButton);
    modes->addWidget(_modeSeparator);
    modes->addWidget(_resetButton);
    modes->addStretch(1);
    column->addLayout(modes);
    column->addStretch(1);

    entrypage::setBody(*this, body, _router);

    connect(_submitButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_startSubmit);
    for (TextField* field : {_identifier, _password, _confirmation})
        connect(field, &TextField::submitted, this, &StudentAccessCodeScreen::_startSubmit);
    connect(_activationButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_toggleActivation);
    connect(_resetButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_toggleReset);

    _modeChanged();
}

void StudentAccessCodeScreen::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (_shown)
        return;
    _shown = true;
    // Ready to type the id (rather than resting on the back button).
    _identifier->edit()->setFocus();
}

QString StudentAccessCodeScreen::errorText() const {
    return _error->error();
}

void StudentAccessCodeScreen::_toggleActivation() {
    if (_busy)
        return;
    _activationMode = !_activationMode;
    _resetMode = false;
    _modeChanged();
    _identifier->edit()->setFocus();
}

void StudentAccessCodeScreen::_toggleReset() {
    if (_busy)
        return;
    _resetMode = !_resetMode;
    _modeChanged();
    _identifier->edit()->setFocus();
}

void StudentAccessCodeScreen::_modeChanged() {
    const bool codeMode = _activationMode || _resetMode;
    _explanation->setText(codeMode ? kCodeExplanation : kNormalExplanation);

    // Each mode asks for a different first value, so what was typed for another mode goes.
    _error->clear();
    _identifier->setText(QString());
    _identifier->setHint(codeMode ? kCodeHint : kAcademicIdHint);
    // TextField names its label "<field>Label".
    if (auto* label = _identifier->findChild<QLabel*>(QStringLiteral("identifierFieldLabel")))
        label->setText(codeMode ? kCodeLabel : kAcademicIdLabel);

    // Reset mode wins over activation: mode button 2 may turn it on while activation is still set.
    const bool reset = _resetMode;
    const bool activation = _activationMode && !reset;
    _password->setVisible(!activation);
    if (auto* label = _password->findChild<QLabel*>(QStringLiteral("passwordFieldLabel")))
        label->setText(reset ? kNewPasswordLabel : kPasswordLabel);
    _confirmation->setVisible(reset);
    // Messages from another mode's checks would no longer fit.
    _password->setText(_password->text());
    _confirmation->setText(_confirmation->text());

    _updateSubmitLabel();
    _activationButton->setText(activation ? kBackToPassword : kFirstSignIn);
    _resetButton->setText(reset ? kBackToSignIn : kForgotPassword);
    _resetButton->setVisible(!activation);
    _modeSeparator->setVisible(!activation);
}

void StudentAccessCodeScreen::_setBusy(bool busy) {
    _busy = busy;
    _submitButton->setEnabled(!busy);
    _activationButton->setEnabled(!busy);
    _resetButton->setEnabled(!busy);
    _updateSubmitLabel();
}

void StudentAccessCodeScreen::_updateSubmitLabel() {
    const bool reset = _resetMode;
    const bool activation = _activationMode && !reset;
    // While busy the button says what is going on instead of showing a spinner.
    _submitButton->setLabel(_busy ? kVerifying : reset ? kSaveAndSignIn : activation ? kActivate : kSignIn);
}

void StudentAccessCodeScreen::_startSubmit() {
    (void)_submit();
}

QCoro::Task<> StudentAccessCodeScreen::_submit() {
    if (_busy)
        co_return;
    if (!TextField::validateAll({_identifier, _password, _confirmation}))
        co_return;
    _setBusy(true);
    _error->clear();

    const QString first = _identifier->text();
    const QString password = _password->text();
    const bool reset = _resetMode;
    const bool activation = _activationMode && !reset;
    QPointer<StudentAccessCodeScreen> self(this);
    bool signedIn = false;
    QString error;
    try {
        if (reset) {
            co_await _auth.studentPasswordReset(first, password);
            signedIn = true;
        } else if (activation) {
            signedIn = co_await _auth.redeemStudentAccessCode(first.trimmed());
            if (!signedIn)
                error = kInvalidCode;
        } else {
            co_await _auth.studentPasswordLogin(first, password);
            signedIn = true;
        }
    } catch (...) {
        error = ::errorText(std::current_exception());
    }
    // Signing in moves the router, which may already have closed this page.
    if (!self)
        co_return;
    _setBusy(false);
    if (!error.isEmpty()) {
        _error->setError(error);
        // The disabled button gave the focus away; hand it back where the next try starts.
        (activation ? _identifier : _password)->edit()->setFocus();
    }
    if (signedIn)
        goAfterSignIn(_router, _auth, kStudentHome);
}
