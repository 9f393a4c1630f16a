/*
 * Draws each list row as a card and turns clicks and keys on its button into actionTriggered. The
 * delegate calls the contentOf callback whenever it paints, measures a button or checks an action,
 * and stores no result. Painting and hit testing share CardDelegate::actionRect, so the clickable
 * area is the drawn button. Mouse and keyboard both go through triggerAction, which emits only for
 * an enabled button. Positions are worked out left to right and mirrored last.
 */
#include "core/components/ui/card_list_view.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "core/theme/ui/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kOuterMargin = 6;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 14;
constexpr int kIconTile = 44;
constexpr int kIconSize = 24;
constexpr int kGap = 14;
constexpr int kLineGap = 4;
constexpr int kButtonHeight = 36;
constexpr int kButtonPaddingX = 18;
constexpr qreal kRadius = 18;
constexpr qreal kTileRadius = 12;

QFont boldOf(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

// The card sits 2 pixels above the middle of its row: 4 pixels are left above and 8 below, where
// the shadow falls. The sum must stay 2 * kOuterMargin, which sizeHint adds to the height.
QRect cardRect(const QRect& row) {
    return row.adjusted(kOuterMargin, kOuterMargin - 2, -kOuterMargin, -kOuterMargin - 2);
}

QRect innerRect(const QRect& row) {
    return cardRect(row).adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
}
} // namespace

// The callback must not be empty, since calling an empty std::function throws. It runs twice per
// paint (once through actionRect) and on hit tests, so it should be cheap.
CardDelegate::CardDelegate(ContentOf contentOf, QObject* parent)
    : QStyledItemDelegate(parent)
    , _contentOf(std::move(contentOf)) {}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int texts = QFontMetrics(boldOf(option.font)).height() + kLineGap + option.fontMetrics.height();
    // The tallest of tile, texts and button sets the height. With text lines of 20 and 16 pixels
    // the texts need 40, so the tile wins and the row is 44 + 28 + 12 = 84 high.
    const int height = std::max({kIconTile, texts, kButtonHeight}) + 2 * kPaddingY + 2 * kOuterMargin;
    return {option.rect.width() > 0 ? option.rect.width() : 320, height};
}

QRect CardDelegate::actionRect(const QRect& rowRect, Qt::LayoutDirection direction, const QModelIndex& index,
                               const QFont& font) const {
    const CardContent content = _contentOf(index);
    if (content.actionText.isEmpty())
        return {};
    const QRect inner = innerRect(rowRect);
    // Measured in bold because paint draws the label in bold; another font here would make the
    // pill too narrow or too wide.
    const int width = QFontMetrics(boldOf(font)).horizontalAdvance(content.actionText) + 2 * kButtonPaddingX;
    // QRect::right() is left + width - 1, hence the + 1 to end exactly on the inner edge.
    // Vertically, an inner height of 44 has its centre at offset 21, so the button starts at 21 -
    // 18 + 1 = 4 and leaves 4 pixels below.
    const QRect logical(inner.right() - width + 1, inner.center().y() - kButtonHeight / 2 + 1, width, kButtonHeight);
    return QStyle::visualRect(direction, inner, logical);
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CardContent content = _contentOf(index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect(option.rect);

    // Three faint layers, largest first, overlap into a soft edge that is darkest next to the
    // card. The outermost grows 1.8 pixels sideways and 4 downwards, which stays inside the row's
    // margins; nothing grows upwards.
    for (int i = 3; i >= 1; --i) {
        QColor shadow = themecolors::cardShadow;
        shadow.setAlphaF(themecolors::cardShadow.alphaF() * 0.18);
        // This pen stays in force through the card, the tint and the icon tile, so none of them
        // gets an outline.
        painter->setPen(Qt::NoPen);
        painter->setBrush(shadow);
        painter->drawRoundedRect(card.adjusted(-i * 0.6, 0, i * 0.6, i + 1.0), kRadius + i, kRadius + i);
    }
    painter->setBrush(option.palette.color(QPalette::Base));
    painter->drawRoundedRect(card, kRadius, kRadius);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        QColor hover = option.palette.color(QPalette::Highlight);
        // Focus wins over hover: a card with both gets the stronger tint, once.
        hover.setAlphaF(option.state & QStyle::State_HasFocus ? 0.09 : 0.05);
        painter->setBrush(hover);
        painter->drawRoundedRect(card, kRadius, kRadius);
    }

    const QRect inner = innerRect(option.rect);
    // Mirrors a left-to-right rectangle within the inner area when the row is right to left, so
    // the code below need not care about direction.
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, inner, logical); };
    const QRect tile = visual(QRect(inner.left(), inner.center().y() - kIconTile / 2 + 1, kIconTile, kIconTile));
    const QColor iconColor =
        content.iconColor.isValid() ? content.iconColor : option.palette.color(QPalette::Highlight);
    QColor iconGround = content.iconGround;
    if (!iconGround.isValid()) {
        // The tint derives from the resolved icon colour, so a card that sets only iconColor still
        // gets a matching tile.
        iconGround = iconColor;
        iconGround.setAlphaF(0.16);
    }
    painter->setBrush(iconGround);
    painter->drawRoundedRect(tile, kTileRadius, kTileRadius);
    painter->setPen(iconColor);
    painter->setFont(materialicons::font(kIconSize));
    painter->drawText(tile, Qt::AlignCenter, content.icon);

    // The button at the end edge, a filled pill when enabled and a grey one when not.
    const QFont bold = boldOf(option.font);
    const QRect button = actionRect(option.rect, option.direction, index, option.font);
    int textsEnd = inner.right();
    if (!button.isEmpty()) {
        const QColor primary = option.palette.color(QPalette::Highlight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(content.actionEnabled ? primary : option.palette.color(QPalette::Midlight));
        painter->drawRoundedRect(button, kButtonHeight / 2.0, kButtonHeight / 2.0);
        painter->setPen(content.actionEnabled ? option.palette.color(QPalette::HighlightedText)
                                              : option.palette.color(QPalette::PlaceholderText));
        painter->setFont(bold);
        painter->drawText(button, Qt::AlignCenter, content.actionText);
        // Only the button's width is used, because its rectangle is already mirrored while
        // textsEnd is still a left-to-right position.
        textsEnd = inner.right() - button.width() - kGap;
    }

    const int titleHeight = QFontMetrics(bold).height();
    const int detailHeight = option.fontMetrics.height();
    // Centres the two lines as one block: heights of 20 and 16 with the gap make 40, so in an
    // inner height of 44 they start at 21 - 20 + 1 = 2.
    const int textsTop = inner.center().y() - (titleHeight + kLineGap + detailHeight) / 2 + 1;
    const int textsLeft = inner.left() + kIconTile + kGap;
    // A narrow row with a wide button could make this negative, so it stops at zero.
    const int textsWidth = std::max(0, textsEnd - textsLeft + 1);
    const QRect titleRect = visual(QRect(textsLeft, textsTop, textsWidth, titleHeight));
    const QRect detailRect = visual(QRect(textsLeft, textsTop + titleHeight + kLineGap, textsWidth, detailHeight));
    // Title and detail line up at the page's start edge; each is laid out by its own direction.
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    drawOutsideLine(painter, titleRect, content.title, option.direction);
    painter->setFont(option.font);
    painter->setPen(content.subtitleColor.isValid() ? content.subtitleColor
                                                    : option.palette.color(QPalette::PlaceholderText));
    drawOutsideLine(painter, detailRect, content.subtitle, option.direction);
    painter->restore();
}

CardListView::CardListView(CardDelegate::ContentOf contentOf, QWidget* parent)
    : ContentListView(parent)
    , _delegate(new CardDelegate(std::move(contentOf), this)) {
    setItemDelegate(_delegate);
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
}

QRect CardListView::actionRect(int row) const {
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    // model() is the proxy that ContentListView::setModel puts around the caller's model. The
    // callback and actionTriggered therefore receive proxy indexes, with the same row numbers as
    // the source.
    const QModelIndex index = model()->index(row, 0);
    // Direction and font must match what the view gives paint in its option, or the hit area
    // drifts from the drawn button.
    return _delegate->actionRect(visualRect(index), layoutDirection(), index, font());
}

bool CardListView::triggerAction(int row) {
    if (!model() || row < 0 || row >= model()->rowCount())
        return false;
    const QModelIndex index = model()->index(row, 0);
    // Content is read afresh, so a button disabled since the last paint does not fire.
    const CardContent content = _delegate->contentOf(index);
    if (content.actionText.isEmpty() || !content.actionEnabled)
        return false;
    Q_EMIT actionTriggered(index);
    return true;
}

void CardListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && event->button() == Qt::LeftButton && actionRect(index.row()).contains(at)) {
        // The result is ignored on purpose of the early return: a release on a disabled button
        // also stops here, and the base view does not report it as clicked().
        triggerAction(index.row());
        event->accept();
        return;
    }
    ContentListView::mouseReleaseEvent(event);
}

void CardListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        // When the row has no enabled button, the key goes on to the base view's own handling.
        if (triggerAction(currentIndex().row())) {
            event->accept();
            return;
        }
    }
    ContentListView::keyPressEvent(event);
}
