/*
 * Builds the page for one notice and refills it for each notice shown. The constructor makes the
 * widgets once, without any notice text; display() then fills them, and focusBody() is a separate
 * step for the owner to take once the page is in view. Leaving is only signalled, through
 * backRequested, so the owner decides what comes next. The tooltip and the arrow follow the
 * language and the layout direction through two helpers, run at construction and again from
 * changeEvent().
 */
#include "features/notifications/ui/notification_detail.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "core/utils/date_time.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kPaddingX = 20;
} // namespace

NotificationDetail::NotificationDetail(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("notificationDetail"));
    _back = new QToolButton;
    _back->setObjectName(QStringLiteral("notificationBack"));
    _back->setFont(materialicons::font(24));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    connect(_back, &QToolButton::clicked, this, &NotificationDetail::backRequested);

    _title = plainLabel();
    _title->setObjectName(QStringLiteral("notificationDetailTitle"));
    _title->setWordWrap(true);
    alignAtPageStart(_title);
    QFont bold = _title->font();
    bold.setBold(true);
    // pixelSize() is -1 for a font sized in points, so the size grows in the unit the font uses:
    // 14 px becomes 16 px, 10 pt becomes 11 pt.
    if (bold.pixelSize() > 0)
        bold.setPixelSize(bold.pixelSize() + 2);
    else
        bold.setPointSizeF(bold.pointSizeF() + 1);
    _title->setFont(bold);

    _time = new QLabel;
    _time->setObjectName(QStringLiteral("notificationDetailTime"));
    _time->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    alignAtPageStart(_time);

    // A read-only plain text view: never markup, selectable, and it scrolls a body of any length cheaply.
    _body = new QPlainTextEdit;
    _body->setObjectName(QStringLiteral("notificationDetailBody"));
    _body->setProperty(kOutsideTextProperty, true);
    _body->setReadOnly(true);
    _body->setFrameShape(QFrame::NoFrame);
    // Must follow setReadOnly(), which sets these flags itself and would drop the keyboard
    // selection.
    _body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _body->viewport()->setAutoFillBackground(false);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kPaddingX - 8, 0, kPaddingX, 0);
    header->setSpacing(8);
    header->addWidget(_back, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(_time);
    header->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    layout->addLayout(header);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(kPaddingX, 0, kPaddingX, 0);
    body->addWidget(_body);
    layout->addLayout(body, 1);

    // Both widgets are inside this page's layout by now; setTabOrder() needs them in the same
    // window.
    setTabOrder(_back, _body);
    _retranslate();
    _updateBackArrow();
}

void NotificationDetail::display(AppNotificationPtr notice) {
    _notice = std::move(notice);
    // With a null notice the widgets keep the texts they had.
    if (!_notice)
        return;
    setPlainText(_title, _notice->title);
    _time->setText(datetime::displayText(_notice->createdAt));
    _body->setPlainText(_notice->body);
    // Laid out and aligned by its own direction (set after the text, which resets the document's options): an
    // Arabic notice on an English page still reads from the right.
    const Qt::LayoutDirection direction = textDirection(_notice->body, layoutDirection());
    QTextOption option = _body->document()->defaultTextOption();
    option.setTextDirection(direction);
    // AlignAbsolute keeps right meaning right: without it Qt mirrors AlignRight in right-to-left
    // text, and an Arabic body would stand at the left.
    option.setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    _body->document()->setDefaultTextOption(option);
    _body->setAccessibleName(_notice->title);
    // A long body opens at its first line.
    _body->moveCursor(QTextCursor::Start);
}

void NotificationDetail::focusBody() {
    _body->setFocus(Qt::OtherFocusReason);
}

void NotificationDetail::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Back to the list first; the next Esc closes the sheet.
        Q_EMIT backRequested();
        // Accepted, so that the key does not travel on to the parent widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotificationDetail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    else if (event->type() == QEvent::LayoutDirectionChange)
        _updateBackArrow();
}

void NotificationDetail::_retranslate() {
    _back->setToolTip(tr("رجوع"));
    // The button's text is the name of an icon, so a screen reader needs this name instead of
    // "arrow_back".
    _back->setAccessibleName(_back->toolTip());
}

void NotificationDetail::_updateBackArrow() {
    // The arrow points towards the start edge, whichever the text direction.
    _back->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward")
                                                        : QStringLiteral("arrow_back"));
}
