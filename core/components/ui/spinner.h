#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small turning arc that says "working". It turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int diameter = 20, QWidget* parent = nullptr);

    // The arc's colour; the palette's highlight colour when not set.
    void setColor(const QColor& colour);
    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    int _angle = 0;
    QColor _colour;
    QTimer _timer;
};
