/*
 * Runs one form in three modes: sign-in with an id and a password, activation with a code, and a
 * password reset with a code. Two flags hold the mode, and _modeChanged derives the texts and the
 * visible fields from them. A submit checks the fields, copies their values and the mode, and
 * starts a task under the busy flag, which blocks a second submit or a mode change until it ends.
 * Success leads to the student home route; failure shows an error line and puts the focus back in
 * a field.
 */
#include "features/auth/ui/student_access_code_screen.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/text_field.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/entry_page.h"
#include "features/auth/ui/phone_login_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Sample values for the identifier field: this one for plain sign-in, the next for both modes that
// start with a code.
const QString kAcademicIdHint = QStringLiteral("QRV-…");
const QString kCodeHint = QStringLiteral("123456");
const QString kStudentHome = QStringLiteral("/student");

constexpr int kSchoolIconSize = 52;

// Signs the student in the way the mode asks for; false when an access code is not valid.
QCoro::Task<bool> signIn(AuthProvider& auth, bool reset, bool activation, QString first, QString password) {
    // In this mode the first value is the code and the password is the new one. The strings are
    // taken by value so that they live in the coroutine while it is suspended; auth is a reference
    // and must outlive the task. The awaited call gives no result to test, so true means that it
    // finished without throwing.
    if (reset) {
        co_await auth.studentPasswordReset(std::move(first), std::move(password));
        co_return true;
    }
    // The one mode where a refusal can come back as false rather than as an exception. The code is
    // trimmed here because the field's check trims only for its own test and leaves the typed text
    // as it is.
    if (activation)
        co_return co_await auth.redeemStudentAccessCode(first.trimmed());
    co_await auth.studentPasswordLogin(std::move(first), std::move(password));
    co_return true;
}
} // namespace

// The busy callback reaches into the buttons, so the flag must not change before the constructor
// has made them.
StudentAccessCodeScreen::StudentAccessCodeScreen(AuthProvider& auth, AppRouter& router, QWidget* parent)
    : PageScaffold(tr("دخول الطالب"), parent)
    , _auth(auth)
    , _router(router)
    , _busy([this](bool busy) { _busyChanged(busy); }) {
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
    icon->setProperty("accentIcon", true);

    _explanation = new QLabel;
    _explanation->setObjectName(QStringLiteral("explanation"));
    _explanation->setProperty("muted", true);
    _explanation->setAlignment(Qt::AlignCenter);
    _explanation->setWordWrap(true);

    // Label and hint depend on the mode, so they stay empty here until _modeChanged fills them in.
    _identifier = new TextField(QString(), QStringLiteral("identifierField"));
    _identifier->setLeftToRight();
    // A check returns the message to show, or an empty string when the text is fine. Three spaces
    // count as empty here.
    _identifier->setCheck(
        [](const QString& text) { return text.trimmed().isEmpty() ? tr("هذا الحقل مطلوب") : QString(); });

    _password = new TextField(QString(), QStringLiteral("passwordField"));
    // Passwords are typed left to right, with the show/hide button at their end. The direction goes first:
    // the field keeps its text clear of the button on the side the direction gives when the button is made.
    _password->setLeftToRight();
    _password->setPassword(true);
    // The length is taken as typed, spaces included. The message spells out the number while the
    // test uses the constant, so both have to change together.
    _password->setCheck(
        [](const QString& text) { return text.size() < kMinPasswordLength ? tr("10 أحرف على الأقل") : QString(); });

    _confirmation = new TextField(tr("تأكيد كلمة المرور"), QStringLiteral("confirmationField"));
    _confirmation->setLeftToRight();
    _confirmation->setPassword(true);
    // Reads the password field at the moment of the check, so a password edited after the
    // confirmation was typed is still compared correctly.
    _confirmation->setCheck([this](const QString& text) {
        return text != _password->text() ? tr("كلمتا المرور غير متطابقتين") : QString();
    });

    _error = new ErrorLine(QStringLiteral("errorText"));
    _submitButton = BusyButton::raised(QString(), QStringLiteral("submitButton"));

    _activationButton = entrypage::textButton(QString(), QStringLiteral("activationModeButton"));
    _resetButton = entrypage::textButton(QString(), QStringLiteral("resetModeButton"));
    for (QPushButton* button : {_activationButton, _resetButton})
        button->setProperty("compact", true);
    _modeSeparator = new QFrame;
    _modeSeparator->setObjectName(QStringLiteral("modeSeparator"));
    _modeSeparator->setFixedSize(1, 18);
    _modeSeparator->setProperty("separator", true);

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

    connect(_submitButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_submit);
    // Submitting from a field takes the same path as the button. Disabling the button does not
    // stop this route, which is why _submit tests the busy flag itself.
    for (TextField* field : {_identifier, _password, _confirmation})
        connect(field, &TextField::submitted, this, &StudentAccessCodeScreen::_submit);
    connect(_activationButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_toggleActivation);
    connect(_resetButton, &QPushButton::clicked, this, &StudentAccessCodeScreen::_toggleReset);

    // Comes last because it touches nearly all the widgets made above. Both flags are still false,
    // so the page opens in plain sign-in.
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

// Clears the reset flag as well, so this button never leaves both flags set. From reset mode with
// activation off, it leads straight to activation.
void StudentAccessCodeScreen::_toggleActivation() {
    if (_busy)
        return;
    _activationMode = !_activationMode;
    _resetMode = false;
    _modeChanged();
    _identifier->edit()->setFocus();
}

// Leaves the activation flag alone: turning reset off returns to the mode that flag stands for,
// which is plain sign-in when it is false.
void StudentAccessCodeScreen::_toggleReset() {
    if (_busy)
        return;
    _resetMode = !_resetMode;
    _modeChanged();
    _identifier->edit()->setFocus();
}

// Derives the whole form from the two flags, so a method that changes a flag has to call this
// afterwards. The identifier is emptied, while typed passwords are kept.
void StudentAccessCodeScreen::_modeChanged() {
    const bool codeMode = _activationMode || _resetMode;
    _explanation->setText(codeMode
                              ? tr("احصل على رمز التفعيل أو الاستعادة من ولي أمرك. لا يصدر الرمز قبل الاعتماد المالي.")
                              : tr("أدخل رقمك الأكاديمي وكلمة المرور. فعّل الحساب بالرمز عند الدخول الأول."));

    // Each mode asks for a different first value, so what was typed for another mode goes.
    _error->clear();
    _identifier->setText(QString());
    _identifier->setHint(codeMode ? kCodeHint : kAcademicIdHint);
    _identifier->setLabel(codeMode ? tr("رمز ولي الأمر") : tr("الرقم الأكاديمي"));

    // Reset mode wins over activation: mode button 2 may turn it on while activation is still set.
    const bool reset = _resetMode;
    // With both flags set this is false and the form shows reset. With only the activation flag
    // set it is true, and with neither set the form is plain sign-in. _updateSubmitLabel and
    // _submit repeat the same rule and must stay in step with it.
    const bool activation = _activationMode && !reset;
    _password->setVisible(!activation);
    _password->setLabel(reset ? tr("كلمة المرور الجديدة") : tr("كلمة المرور"));
    _confirmation->setVisible(reset);
    // Messages from another mode's checks would no longer fit.
    _password->setText(_password->text());
    _confirmation->setText(_confirmation->text());

    _updateSubmitLabel();
    _activationButton->setText(activation ? tr("الدخول بالرقم الأكاديمي وكلمة المرور")
                                          : tr("الدخول الأول — تفعيل برمز ولي الأمر"));
    _resetButton->setText(reset ? tr("العودة للدخول") : tr("نسيت كلمة المرور"));
    // In activation mode the other button is already the way back to sign-in, so this one and the
    // line between them go.
    _resetButton->setVisible(!activation);
    _modeSeparator->setVisible(!activation);
}

// Called by the busy flag when it changes. The fields stay editable, which does not affect a
// running request because _submit has copied their values. The label is read from the flag and not
// from the argument, so the flag must hold its new value before it calls back.
void StudentAccessCodeScreen::_busyChanged(bool busy) {
    _submitButton->setEnabled(!busy);
    _activationButton->setEnabled(!busy);
    _resetButton->setEnabled(!busy);
    _updateSubmitLabel();
}

// Called for mode changes and for busy changes alike. Busy is tested first, then reset, then
// activation, so the progress text hides the mode's own label until the task ends.
void StudentAccessCodeScreen::_updateSubmitLabel() {
    const bool reset = _resetMode;
    const bool activation = _activationMode && !reset;
    // While busy the button says what is going on instead of showing a spinner.
    _submitButton->setLabel(_busy.isBusy() ? tr("جارٍ التحقق…")
                            : reset        ? tr("حفظ كلمة المرور والدخول")
                            : activation   ? tr("تفعيل الحساب")
                                           : tr("دخول"));
}

void StudentAccessCodeScreen::_submit() {
    if (_busy)
        return;
    // Runs before the old error is cleared, so a form that fails its checks keeps the message from
    // the previous try.
    if (!TextField::validateAll({_identifier, _password, _confirmation}))
        return;
    _error->clear();

    // Values and mode are copied now, so the request and its callbacks work with what was
    // submitted even if the fields are edited meanwhile.
    const QString first = _identifier->text();
    const QString password = _password->text();
    const bool reset = _resetMode;
    const bool activation = _activationMode && !reset;
    startTask(
        this, _busy,
        [this, reset, activation, first, password] { return signIn(_auth, reset, activation, first, password); },
        [this, activation](bool signedIn) {
            // False can come only from activation, since the other two modes return true or throw.
            // That is why a single message about the code is enough below.
            if (signedIn) {
                // The redirect may already have brought the student home.
                goAfterSignIn(_router, kStudentHome);
                return;
            }
            _showError(tr("رمز الدخول غير صالح"), activation);
        },
        [this, activation](const QString& error) { _showError(error, activation); });
}

// Takes the mode as an argument, so the focus follows the request that failed. Activation goes
// back to the code field, because the password field is hidden there; sign-in and reset go to the
// password.
void StudentAccessCodeScreen::_showError(const QString& error, bool activation) {
    _error->setError(error);
    // The disabled button gave the focus away; hand it back where the next try starts.
    (activation ? _identifier : _password)->edit()->setFocus();
}
