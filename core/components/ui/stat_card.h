#pragma once

#include "core/components/ui/premium_card.h"

#include <QColor>
#include <QString>

class QLabel;

// An icon on a tinted rounded square, painted in one colour: the icon of a figure card or a list row.
class IconTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIconSize = 22;
    static constexpr int kMargin = 10;
    static constexpr qreal kRadius = 12;
    static constexpr qreal kTintOpacity = 0.12;

    IconTile(const QString& icon, const QColor& colour, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    void setColor(const QColor& colour);
    QString icon() const { return _icon; }
    QColor color() const { return _colour; }

    QSize sizeHint() const override { return {kIconSize + 2 * kMargin, kIconSize + 2 * kMargin}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
    QColor _colour;
};

// A figure card: a PremiumCard holding, aligned to the start, an icon tile in the accent colour, the value in
// large bold type and the label in grey under it. Value and label are shown as plain text.
class StatCard : public PremiumCard {
    Q_OBJECT

public:
    StatCard(const QString& label, const QString& value, const QString& icon, const QColor& accent,
             QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setIcon(const QString& icon);
    void setAccent(const QColor& accent);

    QString label() const;
    QString value() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _alignTexts();

    IconTile* _tile;
    QLabel* _value;
    QLabel* _label;
};
