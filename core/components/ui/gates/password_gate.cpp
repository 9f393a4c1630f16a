/*
 * Asks the server for the account's password status, offers a form for a new password when one is
 * needed, and opens the page area once the gate is satisfied. The constructor builds the page and
 * starts the status request; _load() sets `_loaded` and `_satisfied` from the answer, and _save()
 * checks the two fields before it sends the password. _render() derives the page from these flags
 * and the inherited error and busy state. Requests run through startWork(), one at a time, with a
 * redraw after each.
 */
#include "core/components/ui/gates/password_gate.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/text_field.h"
#include "core/network/api_client.h"
#include "core/utils/json_text.h"
#include "features/auth/state/auth_provider.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kStatusPath = QStringLiteral("/auth/password/status");
const QString kConfiguredKey = QStringLiteral("configured");
const QString kSupportedKey = QStringLiteral("supported");

constexpr int kColumnWidth = 480;
constexpr int kIconSize = 56;
} // namespace

PasswordGate::PasswordGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent)
    : GatePage(api, auth, content, parent) {
    setObjectName(QStringLiteral("passwordGate"));

    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    // This stretch and the one at the end of the column share the spare height, which centres the
    // content vertically.
    column->addStretch(1);

    auto* icon = new QLabel(QStringLiteral("lock"));
    icon->setObjectName(QStringLiteral("passwordIcon"));
    icon->setFont(materialicons::font(kIconSize));
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("accentIcon", true);
    column->addWidget(icon);

    _intro = new QLabel;
    auto* intro = _intro;
    intro->setObjectName(QStringLiteral("passwordIntro"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    column->addWidget(intro);

    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("passwordProgress"));
    // A range from 0 to 0 makes Qt show a moving bar without a percentage: the length of a request
    // is not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    column->addWidget(_progress);

    _form = new QWidget;
    _form->setObjectName(QStringLiteral("passwordForm"));
    auto* form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    _password = new TextField(QString(), QStringLiteral("passwordField"));
    _password->setPassword(true);
    _confirmation = new TextField(QString(), QStringLiteral("passwordConfirmationField"));
    _confirmation->setPassword(true);
    // A new secret: no suggestions, no prediction, nothing remembered by input methods.
    for (TextField* field : {_password, _confirmation})
        field->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                           Qt::ImhNoAutoUppercase);
    form->addWidget(_password);
    form->addWidget(_confirmation);
    _saveButton = BusyButton::raised(QString(), QStringLiteral("passwordSaveButton"));
    form->addWidget(_saveButton);
    column->addWidget(_form);
    // The button and Enter in either field all end in _save(), so the checks on state and input
    // are made there, not in the handlers.
    connect(_saveButton, &QPushButton::clicked, this, &PasswordGate::_save);
    connect(_confirmation, &TextField::submitted, this, &PasswordGate::_save);
    // Enter in the first field moves on to the confirmation until both are filled.
    connect(_password, &TextField::submitted, this, [this] {
        if (_confirmation->text().isEmpty())
            _confirmation->edit()->setFocus();
        else
            _save();
    });

    _errorLine = new ErrorLine(QStringLiteral("passwordError"));
    _errorLine->setAlignment(Qt::AlignCenter);
    column->addWidget(_errorLine);

    _retryButton = new QPushButton;
    _retryButton->setObjectName(QStringLiteral("passwordRetryButton"));
    _retryButton->setProperty("outlined", true);
    _retryButton->setCursor(Qt::PointingHandCursor);
    connect(_retryButton, &QPushButton::clicked, this, &PasswordGate::_load);
    column->addWidget(_retryButton);

    _signOutButton = new QPushButton;
    _signOutButton->setObjectName(QStringLiteral("passwordSignOutButton"));
    _signOutButton->setFlat(true);
    _signOutButton->setCursor(Qt::PointingHandCursor);
    connect(_signOutButton, &QPushButton::clicked, this, &PasswordGate::_signOut);
    column->addWidget(_signOutButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Creates `_page`, which the title set in _retranslate() and the switch in _render() need, so
    // it comes before both.
    setPage(QStringLiteral("passwordPage"), body);
    _retranslate();
    _render();
    _load();
}

void PasswordGate::_retranslate() {
    setTitle(tr("تأمين الحساب بكلمة مرور"));
    _intro->setText(tr("أنشئ كلمة مرور شخصية للدخول لاحقاً دون طلب رمز في كل مرة. تُحفظ جلستك مشفرة على هذا الجهاز."));
    _password->setLabel(tr("كلمة المرور"));
    _confirmation->setLabel(tr("تأكيد كلمة المرور"));
    _saveButton->setLabel(tr("حفظ ومتابعة"));
    _retryButton->setText(tr("إعادة المحاولة"));
    _signOutButton->setText(tr("تسجيل الخروج"));
}

void PasswordGate::_render() {
    showContentOnly(_satisfied);

    _progress->setVisible(_busy.isBusy());
    // The form waits for an answer about the status, so nobody is asked for a password that may
    // not be needed.
    _form->setVisible(_loaded);
    _saveButton->setBusy(_busy.isBusy());
    _errorLine->setError(_error);
    // Retrying repeats the status request only. Once that has been answered the button stays away,
    // and a failed save is repeated with the save button.
    _retryButton->setVisible(!_loaded && !_busy);
    // Signing out is held back during a request, and a second click while already signing out does
    // nothing.
    _signOutButton->setEnabled(!_busy && !_signingOut);
    Q_EMIT changed();
}

void PasswordGate::_load() {
    startWork([this] { return _api.get(kStatusPath); },
              [this](const std::optional<QJsonObject>& data) {
                  // Set for an answered request even when it carries no data: the form then
                  // appears. A failed request does not get here, so `_loaded` stays false and the
                  // retry button shows. With data, a configured password opens the gate, and so
                  // does an account for which passwords are not supported; not configured but
                  // supported leaves the form up.
                  _loaded = true;
                  // An answer without data leaves the gate closed.
                  _satisfied = data && (isExactlyTrue(data->value(kConfiguredKey)) ||
                                        isExactlyFalse(data->value(kSupportedKey)));
                  // The form shows once drawn; only then can its field take the focus.
                  _render();
                  // A gate that is not on screen leaves the focus where it is.
                  if (!_satisfied && isVisible())
                      _password->edit()->setFocus();
              });
}

void PasswordGate::_save() {
    // Enter in a field can call this at moments when the button could not be clicked, so the state
    // is checked here too.
    if (_busy || !_loaded || _satisfied)
        return;
    const QString password = _password->text();
    // Both checks run before any request. length() counts UTF-16 units, so a character outside the
    // basic plane, such as most emoji, counts as two.
    if (password.length() < kMinPasswordLength || password != _confirmation->text()) {
        // The number in this text is written out and does not follow kMinPasswordLength; the two
        // have to be changed together.
        _error = tr("أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق");
        // No work was started, so nothing else would redraw the page with the new error. The next
        // startWork() clears it.
        _render();
        return;
    }
    // The password is copied into the task, so editing the field meanwhile does not change what is
    // sent.
    startWork([this, password] { return _auth.setPassword(password); },
              [this] {
                  // Reached only on success; the redraw after this handler then shows the page
                  // area. A failure skips it, so both fields keep their text for another try.
                  _satisfied = true;
                  // The secret has no further use here.
                  _password->setText(QString());
                  _confirmation->setText(QString());
              });
}
