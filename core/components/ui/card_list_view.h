#pragma once

#include "core/components/ui/content_list_view.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

// What one card of a CardListView shows: a leading icon on a tinted tile, a bold title, a second line, and an
// optional action button at the end edge. Texts are drawn as they are (plain text), each laid out by its own
// direction; a translated subtitle takes its outside values through isolate().
struct CardContent {
    QString icon;      // a Material icon name
    QColor iconColor;  // the palette's highlight colour when invalid
    QColor iconGround; // that colour, faint, when invalid
    QString title;
    QString subtitle;
    QColor subtitleColor; // the palette's placeholder colour when invalid
    QString actionText;   // no button when empty
    bool actionEnabled = false;
};

// Paints a row as a card (shadow, rounded white ground, hover tint), mirrored in right-to-left layouts.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using ContentOf = std::function<CardContent(const QModelIndex&)>;

    explicit CardDelegate(ContentOf contentOf, QObject* parent = nullptr);

    CardContent contentOf(const QModelIndex& index) const { return _contentOf(index); }
    // Where the action button of a row at `rowRect` goes, in `direction` (empty when the row has none).
    QRect actionRect(const QRect& rowRect, Qt::LayoutDirection direction, const QModelIndex& index,
                     const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ContentOf _contentOf;
};

// A list of cards inside a scrolling page (a ContentListView): a click on a card's enabled button, or Enter on
// the current card when its button is enabled, reports actionTriggered; a click elsewhere on a card reports
// the view's clicked().
class CardListView : public ContentListView {
    Q_OBJECT

public:
    explicit CardListView(CardDelegate::ContentOf contentOf, QWidget* parent = nullptr);

    CardDelegate* cardDelegate() const { return _delegate; }
    // The button of a row in view coordinates (empty when it has none), for tests and accessibility.
    QRect actionRect(int row) const;
    // Runs the row's action when its button is enabled; false otherwise.
    bool triggerAction(int row);

Q_SIGNALS:
    void actionTriggered(const QModelIndex& index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CardDelegate* _delegate;
};
