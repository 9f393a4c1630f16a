#pragma once

#include <QColor>
#include <QWidget>

// A pill badge: the label in small bold type in the colour, on the colour at 12 % opacity. The label is drawn
// as plain text.
class RoleBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kRadius = 20;
    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 4;
    static constexpr int kFontPixelSize = 11;
    static constexpr qreal kTintOpacity = 0.12;

    RoleBadge(const QString& label, const QColor& colour, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColor(const QColor& colour);
    QString label() const { return _label; }
    QColor color() const { return _colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont _badgeFont() const;

    QString _label;
    QColor _colour;
};
