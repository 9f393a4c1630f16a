#include "core/components/ui/plain_text.h"

#include <QLabel>
#include <QPainter>

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    setPlainText(label, text);
    return label;
}

void setPlainText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kOutsideTextProperty, true);
    label->setText(text);
}

QString menuText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void drawOutsideLine(QPainter* painter, const QRect& rect, const QString& text, Qt::LayoutDirection pageDirection,
                     LineAlignment alignment) {
    const Qt::LayoutDirection own = textDirection(text, pageDirection);
    Qt::Alignment horizontal = Qt::AlignHCenter;
    if (alignment != LineAlignment::centre) {
        const Qt::LayoutDirection start = alignment == LineAlignment::pageStart ? pageDirection : own;
        horizontal = (start == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
    const int flags = int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine |
                      (own == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    painter->drawText(rect, flags, painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
