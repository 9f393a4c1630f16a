/*
 * Builds a figure card from an icon tile and two labels stacked in the column that PremiumCard
 * provides. The labels themselves hold the value and caption, so the getters read them back and
 * the setters need no repaint of their own, while IconTile stores its icon and colour and paints
 * them. The labels' alignment is worked out from the layout direction at construction and again
 * whenever that changes.
 */
#include "core/components/ui/stat_card.h"

#include "core/components/ui/material_icons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

IconTile::IconTile(const QString& icon, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , _icon(icon)
    , _colour(colour) {
    setObjectName(QStringLiteral("iconTile"));
    // 22 px of icon and 10 px on each side make a 42 px square; neither setter changes it.
    setFixedSize(sizeHint());
}

void IconTile::setIcon(const QString& icon) {
    _icon = icon;
    update();
}

void IconTile::setColor(const QColor& colour) {
    _colour = colour;
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = _colour;
    // Relative to the colour's own alpha, so a translucent accent gets an even fainter tile.
    tint.setAlphaF(_colour.alphaF() * kTintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(_colour);
    // The icon is text in the icon font, so placing it is a matter of centring a string.
    painter.setFont(materialicons::font(kIconSize));
    painter.drawText(rect(), Qt::AlignCenter, _icon);
}

StatCard::StatCard(const QString& label, const QString& value, const QString& icon, const QColor& accent,
                   QWidget* parent)
    : PremiumCard(nullptr, kDefaultMargin, parent)
    , _tile(new IconTile(icon, accent))
    , _value(new QLabel(value))
    , _label(new QLabel(label)) {
    setObjectName(QStringLiteral("statCard"));
    _value->setObjectName(QStringLiteral("statValue"));
    _value->setProperty("statValue", true);
    _label->setObjectName(QStringLiteral("statLabel"));
    _label->setProperty("statLabel", true);
    for (QLabel* text : {_value, _label})
        text->setTextFormat(Qt::PlainText);
    _alignTexts();
    _label->setWordWrap(true);

    QVBoxLayout* column = contentLayout();
    column->setSpacing(2);
    column->addWidget(_tile, 0, Qt::AlignLeading);
    column->addSpacing(10);
    column->addWidget(_value);
    column->addWidget(_label);
    // The stretch takes up spare height, so the contents stay at the top of a card taller than
    // they need.
    column->addStretch(1);
    setAccessibleName(label);
}

// A label aligns "leading" by the direction of its own text, so a figure ("42") would sit at the left of a
// right-to-left card: align both texts to the card's start instead.
void StatCard::_alignTexts() {
    // AlignAbsolute below keeps Qt from mirroring left and right a second time.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* text : {_value, _label})
        text->setAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
}

void StatCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        _alignTexts();
    PremiumCard::changeEvent(event);
}

void StatCard::setLabel(const QString& label) {
    _label->setText(label);
    setAccessibleName(label);
}

void StatCard::setValue(const QString& value) {
    _value->setText(value);
}

void StatCard::setIcon(const QString& icon) {
    _tile->setIcon(icon);
}

void StatCard::setAccent(const QColor& accent) {
    _tile->setColor(accent);
}

QString StatCard::label() const {
    return _label->text();
}

QString StatCard::value() const {
    return _value->text();
}
