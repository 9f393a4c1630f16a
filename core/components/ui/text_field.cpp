/*
 * Combines a caption, a line edit and an error line, and keeps the error in step with the text.
 * validate() runs the check and fills or hides the message; typing or setText() removes it until
 * the next validation. A password field starts masked and may get a button inside the edit, whose
 * icon, tooltip and text margin have to follow the masking, language and direction. validateAll()
 * applies the same check to a whole form and puts the focus on the first failure.
 */
#include "core/components/ui/text_field.h"

#include "core/components/ui/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TextField::TextField(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent) {
    _label = new QLabel(label);
    _label->setObjectName(objectName + QStringLiteral("Label"));
    _label->setProperty("fieldLabel", true);
    _edit = new QLineEdit;
    _edit->setObjectName(objectName);
    _edit->setClearButtonEnabled(false);
    _label->setBuddy(_edit);
    _message = new QLabel;
    _message->setObjectName(objectName + QStringLiteral("Message"));
    _message->setProperty("error", true);
    _message->setTextFormat(Qt::PlainText);
    _message->setProperty("small", true);
    _message->setWordWrap(true);
    _message->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_label);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_edit, 1);
    layout->addLayout(row);
    layout->addWidget(_message);

    // textEdited fires for the user's typing but not for QLineEdit::setText(), so setText() below
    // clears the message itself.
    connect(_edit, &QLineEdit::textEdited, this, [this] {
        _message->clear();
        _message->hide();
    });
    connect(_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
}

QString TextField::text() const {
    return _edit->text();
}

void TextField::setText(const QString& text) {
    _edit->setText(text);
    _message->clear();
    _message->hide();
}

void TextField::setLabel(const QString& label) {
    _label->setText(label);
}

QString TextField::label() const {
    return _label->text();
}

void TextField::setHint(const QString& hint) {
    _edit->setPlaceholderText(hint);
}

void TextField::setLeftToRight() {
    _edit->setLayoutDirection(Qt::LeftToRight);
    _edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixing the edit's direction can move the button to the right, so the reserved margin has to
    // change sides with it.
    _keepTextClearOfVisibility();
}

void TextField::setPassword(bool toggle) {
    // Masks first, so this also holds without a button and on repeated calls; an existing button
    // is kept, not doubled.
    _setTextHidden(true);
    if (!toggle || _visibility)
        return;
    _visibility = new QToolButton(_edit);
    _visibility->setObjectName(_edit->objectName() + QStringLiteral("Visibility"));
    _visibility->setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the focus in the edit.
    _visibility->setFocusPolicy(Qt::TabFocus);
    _visibility->setProperty("fieldIcon", true);
    _visibility->setFont(materialicons::font(20));
    _visibility->setText(QStringLiteral("visibility"));
    _visibility->setToolTip(tr("إظهار كلمة المرور"));
    _visibility->setAccessibleName(_visibility->toolTip());
    connect(_visibility, &QToolButton::clicked, this, [this] { _setTextHidden(!isTextHidden()); });
    // The button sits inside the field at its end edge; the text keeps clear of it.
    auto* inner = new QHBoxLayout(_edit);
    inner->setContentsMargins(6, 0, 6, 0);
    inner->addStretch(1);
    inner->addWidget(_visibility);
    _keepTextClearOfVisibility();
}

void TextField::_keepTextClearOfVisibility() {
    if (!_visibility)
        return;
    // Text margins are physical; the button sits at the end edge, which is the left in right-to-left text.
    constexpr int kButtonRoom = 34;
    // Reads the edit's own direction, which setLeftToRight() fixes regardless of the page.
    if (_edit->layoutDirection() == Qt::RightToLeft)
        _edit->setTextMargins(kButtonRoom, 0, 0, 0);
    else
        _edit->setTextMargins(0, 0, kButtonRoom, 0);
}

void TextField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        _keepTextClearOfVisibility();
    // Setting the current state again fetches the tooltip and accessible name in the new language.
    if (event->type() == QEvent::LanguageChange && _visibility)
        _setTextHidden(isTextHidden());
    QWidget::changeEvent(event);
}

bool TextField::isTextHidden() const {
    return _edit->echoMode() == QLineEdit::Password;
}

void TextField::_setTextHidden(bool hidden) {
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (_visibility) {
        _visibility->setText(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        _visibility->setToolTip(hidden ? tr("إظهار كلمة المرور") : tr("إخفاء كلمة المرور"));
        _visibility->setAccessibleName(_visibility->toolTip());
    }
}

bool TextField::validate() {
    // Without a check every text passes.
    const QString message = _check ? _check(_edit->text()) : QString();
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
    return message.isEmpty();
}

QString TextField::message() const {
    return _message->text();
}

bool TextField::validateAll(std::initializer_list<TextField*> fields) {
    TextField* firstFailed = nullptr;
    for (TextField* field : fields) {
        // validate() stands before the firstFailed test so that && does not skip it after a
        // failure. Null and hidden fields count as passing. isHidden() concerns the field itself,
        // so one on a page that is not showing is still checked.
        if (field && !field->isHidden() && !field->validate() && !firstFailed)
            firstFailed = field;
    }
    if (firstFailed)
        firstFailed->edit()->setFocus();
    return !firstFailed;
}
