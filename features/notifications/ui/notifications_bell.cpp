/*
 * Draws the bell and its unread badge, and opens the sheet. The badge text is not stored: painting
 * and the accessible name both work it out from the provider's current count, and the provider's
 * changed() triggers both anew. The provider is held by reference and must outlive the button.
 */
#include "features/notifications/ui/notifications_bell.h"

#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/material_icons.h"
#include "features/notifications/state/notifications_provider.h"
#include "features/notifications/ui/notifications_sheet.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kIconSize = 26;
constexpr int kBadgeHeight = 16;
const QColor kBadgeColour = QColor::fromRgba(0xFFD32F2F);
} // namespace

NotificationsBell::NotificationsBell(NotificationsProvider& provider, QWidget* parent)
    : QToolButton(parent)
    , _provider(provider) {
    setObjectName(QStringLiteral("notificationsBell"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFont(materialicons::font(kIconSize));
    setText(QStringLiteral("notifications_none"));
    // The size of the other title-bar buttons, so they stand evenly spaced.
    setFixedSize(40, 40);
    connect(&_provider, &NotificationsProvider::changed, this, [this] {
        // The badge is only painted, so the count also has to go into the accessible name, as in "
        // (5)" after the tooltip.
        update();
        _retranslate();
    });
    connect(this, &QToolButton::clicked, this, &NotificationsBell::_open);
    _retranslate();
}

QString NotificationsBell::badgeTextFor(int unread) {
    if (unread <= 0)
        return {};
    return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

QString NotificationsBell::badgeText() const {
    return badgeTextFor(_provider.unreadCount());
}

QSize NotificationsBell::sizeHint() const {
    return {44, 44};
}

void NotificationsBell::_retranslate() {
    setToolTip(tr("الإشعارات"));
    const QString badge = badgeText();
    setAccessibleName(badge.isEmpty() ? toolTip() : toolTip() + QStringLiteral(" (") + badge + QLatin1Char(')'));
}

void NotificationsBell::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void NotificationsBell::_open() {
    // Each press builds a new sheet, so each opening fetches the list again.
    BottomSheet::open(this, new NotificationsSheet(_provider));
}

void NotificationsBell::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    const QString badge = badgeText();
    if (badge.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = QWidget::font();
    // The button's own font holds icons; the digits need the application's family.
    small.setFamily(QFont().family());
    small.setPixelSize(10);
    small.setBold(true);
    // At least as wide as high: a 6 px digit gives 14, raised to 16 and so a circle, while a 19 px
    // text gives 27.
    const int width = std::max(kBadgeHeight, QFontMetrics(small).horizontalAdvance(badge) + 8);
    // At the bell's upper end corner.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect bell((this->width() - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize, kIconSize);
    // The badge sticks out 4 px on either side. QRect::right() is the last pixel inside, hence 5
    // here: in a 40 px button the bell spans 7 to 32, so a 16 px badge spans 21 to 36, or 3 to 18
    // when mirrored.
    const int x = rtl ? bell.left() - 4 : bell.right() - width + 5;
    const QRect pill(x, bell.top() - 3, width, kBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeColour);
    painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter.setPen(Qt::white);
    painter.setFont(small);
    painter.drawText(pill, Qt::AlignCenter, badge);
}
