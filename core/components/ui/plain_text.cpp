/*
 * Prepares text from outside for labels, tooltips, menu entries and painted lines so that Qt shows
 * each character as it stands. Labels get a plain text format plus a marking property, while
 * tooltips and menu entries are escaped instead. Alignment at the page's edge is set once and then
 * kept up by an event filter that the label owns.
 */
#include "core/components/ui/plain_text.h"

#include "core/components/ui/plain_tooltip.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace {

constexpr char kAtPageStartProperty[] = "quorvaneAtPageStart";

void applyPageStart(QLabel* label) {
    // AlignAbsolute stops Qt from mirroring left and right for right-to-left text, which would
    // undo the side chosen here. Only the horizontal bits are cleared, so the vertical alignment
    // stays.
    const Qt::Alignment side = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute);
}

// Keeps the edge when the label's direction changes (the language, or the label moving into a page).
class PageStartAlignment : public QObject {
public:
    explicit PageStartAlignment(QLabel* label)
        : QObject(label) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange)
            applyPageStart(static_cast<QLabel*>(watched));
        // Returning false lets the label handle the direction change as well.
        return false;
    }
};

} // namespace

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

void alignAtPageStart(QLabel* label) {
    // The property records that a filter is already installed, so a repeated call only aligns
    // again and adds no second filter.
    if (!label->property(kAtPageStartProperty).toBool()) {
        label->setProperty(kAtPageStartProperty, true);
        new PageStartAlignment(label);
    }
    applyPageStart(label);
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString menuText(const QString& text) {
    QString escaped = text;
    // "R&D" becomes "R&&D", which a menu entry shows as "R&D".
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void drawOutsideLine(QPainter* painter, const QRect& rect, const QString& text, Qt::LayoutDirection pageDirection,
                     LineAlignment alignment) {
    const Qt::LayoutDirection own = textDirection(text, pageDirection);
    Qt::Alignment horizontal = Qt::AlignHCenter;
    if (alignment != LineAlignment::centre) {
        const Qt::LayoutDirection start = alignment == LineAlignment::pageStart ? pageDirection : own;
        // For an Arabic name on an English page, pageStart gives the left edge and textStart the
        // right.
        horizontal = (start == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
    const int flags = int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine |
                      (own == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    painter->drawText(rect, flags, painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}
