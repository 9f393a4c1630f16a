/*
 * Draws a card whose look is split between the application stylesheet, steered by dynamic
 * properties, and a background painted here when a valid colour is set. Setters that change such a
 * property polish the widget again. Mouse and keyboard input both end in clicked(), and only while
 * the card is clickable; otherwise the events go on to QFrame.
 */
#include "core/components/ui/premium_card.h"

#include "core/theme/ui/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

PremiumCard::PremiumCard(QWidget* content, int margin, QWidget* parent)
    : QFrame(parent)
    , _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("premiumCard"));
    setProperty("card", true);
    _layout->setContentsMargins(margin, margin, margin, margin);
    _layout->setSpacing(8);
    applyCardShadow(this);
    if (content)
        setContent(content);
}

void PremiumCard::setContent(QWidget* content) {
    // Setting the current content again must stop here, or the delete below would destroy the
    // widget about to be added.
    if (_content == content)
        return;
    // Deleting the widget also takes it out of the layout. Pieces added through contentLayout()
    // are not touched.
    delete _content;
    _content = content;
    if (content)
        _layout->addWidget(content);
}

void PremiumCard::setMargin(int margin) {
    _layout->setContentsMargins(margin, margin, margin, margin);
}

void PremiumCard::setBackground(const QColor& colour) {
    if (_background == colour)
        return;
    _background = colour;
    // The stylesheet paints the white of a plain card; a card with its own colour paints it in paintEvent.
    setProperty("customBackground", colour.isValid());
    // Stylesheet rules that depend on a property are matched when a widget is polished, so without
    // this pair the old look would stay.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void PremiumCard::setClickable(bool clickable) {
    _clickable = clickable;
    setProperty("clickable", clickable);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    style()->unpolish(this);
    style()->polish(this);
}

void PremiumCard::paintEvent(QPaintEvent* event) {
    if (_background.isValid()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_background);
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    // The frame is drawn after the background, so the fill does not cover it.
    QFrame::paintEvent(event);
}

void PremiumCard::mousePressEvent(QMouseEvent* event) {
    if (_clickable && event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PremiumCard::mouseReleaseEvent(QMouseEvent* event) {
    if (_clickable && event->button() == Qt::LeftButton && _pressed) {
        _pressed = false;
        event->accept();
        // Releasing outside the card cancels the click: on a card 200 wide, a release at x = 210
        // emits nothing. The pressed state is already cleared before clicked() runs its slots.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PremiumCard::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is left out so that holding Enter gives one click, not a stream of them.
    if (_clickable && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}
