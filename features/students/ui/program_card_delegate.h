#pragma once

#include <QStyledItemDelegate>

// Draws a program on offer as a card: a book icon on a tinted square, the program's title in bold and
// "{gradeLevel} — {price} ر.ي" below it, mirrored in right-to-left layouts. The texts come from the server and
// are drawn as they are.
class ProgramCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The second line of a card.
    static QString detailText(const QString& gradeLevel, const QString& price);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
