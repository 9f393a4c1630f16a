/*
 * Paints a text pill whose size follows its label. sizeHint() and paintEvent() both take their
 * font from _badgeFont(), so the text is drawn with the metrics that reserved its room. Under the
 * Fixed policy a layout gives the hinted size, hence updateGeometry() on label and font changes
 * but not on a colour change.
 */
#include "core/components/ui/role_badge.h"

#include <QEvent>
#include <QPainter>

RoleBadge::RoleBadge(const QString& label, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _colour(colour) {
    setObjectName(QStringLiteral("roleBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void RoleBadge::setLabel(const QString& label) {
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void RoleBadge::setColor(const QColor& colour) {
    _colour = colour;
    update();
}

QFont RoleBadge::_badgeFont() const {
    QFont f = font();
    f.setPixelSize(kFontPixelSize);
    f.setBold(true);
    return f;
}

QSize RoleBadge::sizeHint() const {
    const QFontMetrics metrics(_badgeFont());
    return {metrics.horizontalAdvance(_label) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void RoleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = _colour;
    // Scales the colour's own alpha: an opaque colour gives 0.12, a half-transparent one 0.06.
    tint.setAlphaF(_colour.alphaF() * kTintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const QRectF pill(rect());
    // Half the height caps the radius: a 22 px pill gets 11, not 20, and so fully round ends.
    const qreal radius = std::min(kRadius, pill.height() / 2);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setPen(_colour);
    painter.setFont(_badgeFont());
    painter.drawText(rect().adjusted(kPaddingX, 0, -kPaddingX, 0), Qt::AlignCenter, _label);
}

void RoleBadge::changeEvent(QEvent* event) {
    // The family follows the language.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
