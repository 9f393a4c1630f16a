#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

// The raised card most lists are built on: a rounded white card with a soft shadow and its content inside an
// inner margin. The look comes from the application stylesheet (card=true); a card given its own background
// colour paints that colour itself.
//
// A clickable card takes the keyboard focus and reports clicks, Enter and Space as clicked().
class PremiumCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int kDefaultMargin = 16;
    static constexpr qreal kRadius = 18;

    explicit PremiumCard(QWidget* content = nullptr, int margin = kDefaultMargin, QWidget* parent = nullptr);

    // Replaces the content (the old content is deleted). The card lays it out inside its margin.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    // For cards built from several pieces: the column inside the margin.
    QVBoxLayout* contentLayout() const { return _layout; }

    void setMargin(int margin);

    // An invalid colour (the default) means the stylesheet's white.
    void setBackground(const QColor& colour);
    QColor background() const { return _background; }

    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;
    QColor _background;
    bool _clickable = false;
    bool _pressed = false;
};
