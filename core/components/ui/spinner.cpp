/*
 * Draws a three-quarter arc that a timer turns while the widget is shown: each tick advances
 * _angle and asks for a repaint, and the show and hide events start and stop the timer.
 */
#include "core/components/ui/spinner.h"

#include <QPainter>

namespace {
constexpr int kFrameMs = 16;
constexpr int kDegreesPerFrame = 6;
constexpr int kArcDegrees = 270;
} // namespace

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent)
    , _diameter(diameter) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer.setInterval(kFrameMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms make 60 steps, about 0.96 s, a turn; the modulo keeps the angle
        // within 0..354.
        _angle = (_angle + kDegreesPerFrame) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& colour) {
    _colour = colour;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = std::max(2.0, _diameter / 9.0);
    QPen pen(_colour.isValid() ? _colour : palette().color(QPalette::Highlight), width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    // drawArc() counts sixteenths of a degree anticlockwise, so the negated start turns the arc
    // clockwise.
    painter.drawArc(box, -_angle * 16, kArcDegrees * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    _timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    _timer.stop();
    QWidget::hideEvent(event);
}
