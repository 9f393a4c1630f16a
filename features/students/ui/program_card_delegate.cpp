#include "features/students/ui/program_card_delegate.h"

#include "core/components/ui/material_icons.h"
#include "core/theme/ui/app_theme.h"
#include "features/students/models/eligible_program_list_model.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
// Room around the card for its shadow, inside the row.
constexpr int kOuterMargin = 6;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 14;
constexpr int kIconTile = 44;
constexpr int kIconSize = 24;
constexpr int kGap = 14;
constexpr int kLineGap = 4;
constexpr qreal kRadius = 18;
constexpr qreal kTileRadius = 12;

QFont titleFont(const QStyleOptionViewItem& option) {
    QFont font = option.font;
    font.setBold(true);
    return font;
}
} // namespace

QString ProgramCardDelegate::detailText(const QString& gradeLevel, const QString& price) {
    return tr("%1 — %2 ر.ي").arg(gradeLevel, price);
}

QSize ProgramCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int texts = QFontMetrics(titleFont(option)).height() + kLineGap + option.fontMetrics.height();
    const int height = std::max(kIconTile, texts) + 2 * kPaddingY + 2 * kOuterMargin;
    return {option.rect.width() > 0 ? option.rect.width() : 320, height};
}

void ProgramCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(kOuterMargin, kOuterMargin - 2, -kOuterMargin, -kOuterMargin - 2);

    // A soft shadow below the card, then the card.
    for (int i = 3; i >= 1; --i) {
        QColor shadow = themecolors::cardShadow;
        shadow.setAlphaF(themecolors::cardShadow.alphaF() * 0.18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(shadow);
        painter->drawRoundedRect(card.adjusted(-i * 0.6, 0, i * 0.6, i + 1.0), kRadius + i, kRadius + i);
    }
    painter->setBrush(option.palette.color(QPalette::Base));
    painter->drawRoundedRect(card, kRadius, kRadius);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = option.palette.color(QPalette::Highlight);
        hover.setAlphaF(0.06);
        painter->setBrush(hover);
        painter->drawRoundedRect(card, kRadius, kRadius);
    }

    // Laid out from the start edge, then mirrored for right to left.
    const QRect inner = card.toRect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, inner, logical); };
    const QRect tile = visual(QRect(inner.left(), inner.center().y() - kIconTile / 2 + 1, kIconTile, kIconTile));
    QColor tint = option.palette.color(QPalette::Highlight);
    tint.setAlphaF(0.16);
    painter->setBrush(tint);
    painter->drawRoundedRect(tile, kTileRadius, kTileRadius);
    painter->setPen(option.palette.color(QPalette::Highlight));
    painter->setFont(materialicons::font(kIconSize));
    painter->drawText(tile, Qt::AlignCenter, QStringLiteral("menu_book"));

    const QFont bold = titleFont(option);
    const int titleHeight = QFontMetrics(bold).height();
    const int detailHeight = option.fontMetrics.height();
    const int textsTop = inner.center().y() - (titleHeight + kLineGap + detailHeight) / 2 + 1;
    const int textsLeft = inner.left() + kIconTile + kGap;
    const QRect titleRect = visual(QRect(textsLeft, textsTop, inner.right() - textsLeft + 1, titleHeight));
    const QRect detailRect =
        visual(QRect(textsLeft, textsTop + titleHeight + kLineGap, inner.right() - textsLeft + 1, detailHeight));
    const Qt::Alignment start =
        (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;

    const QString title = index.data(EligibleProgramListModel::TitleRole).toString();
    const QString detail = detailText(index.data(EligibleProgramListModel::GradeLevelRole).toString(),
                                      index.data(EligibleProgramListModel::PriceRole).toString());
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(titleRect, start | Qt::TextSingleLine,
                      QFontMetrics(bold).elidedText(title, Qt::ElideRight, titleRect.width()));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(detailRect, start | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(detail, Qt::ElideRight, detailRect.width()));
    painter->restore();
}
