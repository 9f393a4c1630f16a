/*
 * Draws the small widgets of the classroom page: round icon buttons, a text banner, a video tile,
 * colour swatches and a count badge. They hold a little state set from outside, and their paint
 * handlers draw from it, so a setter that changes something painted asks for a repaint. The
 * buttons and swatches report clicks through QAbstractButton's signals. The banner and the badge
 * start hidden and appear only once they have something to say. The tile places its children by
 * hand, so new content and a resize both end in _place().
 */
#include "features/live_classroom/ui/live_classroom_controls.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/plain_tooltip.h"
#include "features/live_classroom/ui/live_video_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kFaintWhite(255, 255, 255, 40);
const QColor kLabelWhite(255, 255, 255, 190);

// Changes one role in a copy of the widget's palette and sets it back, so its other colours stay
// as they were.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

ControlButton::ControlButton(const QString& icon, bool danger, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _danger(danger) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ControlButton::setIcon(const QString& icon) {
    if (icon == _icon)
        return;
    _icon = icon;
    update();
}

void ControlButton::setActive(bool active) {
    if (active == _active)
        return;
    _active = active;
    update();
}

// The label is part of sizeHint(), so updateGeometry() has to tell the layout; update() alone
// would repaint in the old space. It is also what a screen reader announces, as the icon is only a
// string drawn in the icon font.
void ControlButton::setLabel(const QString& label) {
    if (label == _label)
        return;
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

// A label 90 pixels wide asks for 98, and the button takes the larger of that and kDiameter + 8.
// The extra height is one text line and the 2-pixel gap paintEvent() leaves below the circle, so
// the two have to change together.
QSize ControlButton::sizeHint() const {
    const int labelWidth = _label.isEmpty() ? 0 : fontMetrics().horizontalAdvance(_label) + 8;
    return {std::max(kDiameter + 8, labelWidth), kDiameter + 8 + (_label.isEmpty() ? 0 : fontMetrics().height() + 2)};
}

void ControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle hangs 4 pixels from the top instead of being centred, which keeps the label's
    // room below it. The margin also holds the focus ring, whose 2-pixel pen reaches 1 pixel
    // outside the circle.
    const QRectF circle((width() - kDiameter) / 2.0, 4, kDiameter, kDiameter);
    // Danger wins over active: a danger button stays red whatever setActive() says.
    const QColor ground = _danger ? classroomcolors::red : _active ? classroomcolors::teal : kFaintWhite;
    painter.setPen(hasFocus() ? QPen(Qt::white, 2) : Qt::NoPen);
    painter.setBrush(isDown() ? ground.darker(120) : ground);
    painter.drawEllipse(circle);
    painter.setPen(isEnabled() ? Qt::white : kLabelWhite);
    painter.setFont(materialicons::font(24));
    painter.drawText(circle, Qt::AlignCenter, _icon);
    if (!_label.isEmpty()) {
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(kLabelWhite);
        painter.drawText(QRectF(0, circle.bottom() + 2, width(), height() - circle.bottom() - 2),
                         Qt::AlignHCenter | Qt::AlignTop, _label);
    }
}

// Return and keypad Enter click at once. Other keys, Space among them, keep QAbstractButton's
// handling.
void ControlButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

ClassroomBanner::ClassroomBanner(const QColor& colour, bool centred, QWidget* parent)
    : QWidget(parent)
    , _colour(colour) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    _label = plainLabel();
    _label->setWordWrap(true);
    _label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignVCenter | Qt::AlignLeading));
    setTextColour(_label, Qt::white);
    layout->addWidget(_label);
    // An explicit hide() keeps the empty banner from appearing along with its parent.
    hide();
}

// An empty text hides the banner, which also gives its space in a layout back.
void ClassroomBanner::setText(const QString& text) {
    setPlainText(_label, text);
    setVisible(!text.isEmpty());
}

QString ClassroomBanner::text() const {
    return _label->text();
}

void ClassroomBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _colour);
}

VideoTile::VideoTile(QWidget* parent)
    : QWidget(parent) {
    _video = new LiveVideoView(nullptr, this);
    _video->setObjectName(QStringLiteral("tileVideo"));
    _icon = new QLabel(this);
    _icon->setFont(materialicons::font(40));
    _icon->setAlignment(Qt::AlignCenter);
    setTextColour(_icon, QColor(255, 255, 255, 90));
    _label = plainLabel(QString(), this);
    _label->setObjectName(QStringLiteral("tileLabel"));
    QFont small = _label->font();
    small.setPixelSize(11);
    _label->setFont(small);
    setTextColour(_label, Qt::white);
    _micOff = new QLabel(QStringLiteral("mic_off"), this);
    _micOff->setObjectName(QStringLiteral("tileMicOff"));
    _micOff->setFont(materialicons::font(16));
    setTextColour(_micOff, classroomcolors::red);
    _micOff->hide();
    setMinimumSize(96, 72);
}

void VideoTile::setContent(const QString& label, std::shared_ptr<RtcVideoView> view, bool camOn, bool highlight,
                           bool micOff) {
    _labelText = label;
    // Decided before `view` is moved from below. Without video the icon tells why: "person" when
    // the camera is on but there is no view, "videocam_off" when it is off.
    const bool showVideo = view && camOn;
    _video->setView(showVideo ? std::move(view) : nullptr);
    _video->setVisible(showVideo);
    _icon->setText(camOn ? QStringLiteral("person") : QStringLiteral("videocam_off"));
    _icon->setVisible(!showVideo);
    _micOff->setVisible(micOff);
    if (_highlight != highlight) {
        _highlight = highlight;
        update();
    }
    // A new label may have to be cut differently and has another width, so it is placed again even
    // though the tile's size is unchanged.
    _place();
}

QString VideoTile::label() const {
    return _labelText;
}

// isHidden() tells whether the child itself was hidden; isVisible() would also be false while the
// tile or its window is not on screen. micOffShown() relies on the same.
bool VideoTile::showsVideoArea() const {
    return !_video->isHidden();
}

bool VideoTile::micOffShown() const {
    return !_micOff->isHidden();
}

void VideoTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 pixel so that the 2-pixel highlight, centred on the box's edge, is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(_highlight ? QPen(classroomcolors::gold, 2) : Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawRoundedRect(box, 14, 14);
}

void VideoTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

// On a 96 × 72 tile the inner area is 88 × 64 at (4, 4): the label is cut to 76 pixels and the
// microphone mark sits at (10, 10). Video and icon share the whole area, so the label and the mark
// are raised above them at the end.
void VideoTile::_place() {
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    _video->setGeometry(inner);
    _icon->setGeometry(inner);
    // A name or a waiting text longer than the tile ends in "…", with the whole text as the tooltip.
    const QString shown = _label->fontMetrics().elidedText(_labelText, Qt::ElideRight, qMax(0, inner.width() - 12));
    setPlainText(_label, shown);
    _label->setToolTip(shown == _labelText ? QString() : plainToolTip(_labelText));
    _label->adjustSize();
    // Lower right, whatever the direction.
    _label->move(inner.right() - _label->width() - 6, inner.bottom() - _label->height() - 4);
    _micOff->adjustSize();
    _micOff->move(inner.left() + 6, inner.top() + 6);
    _label->raise();
    _micOff->raise();
}

ColourSwatch::ColourSwatch(const QString& hexColor, QWidget* parent)
    : QAbstractButton(parent)
    , _hex(hexColor) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(hexColor);
}

void ColourSwatch::setCurrent(bool current) {
    if (current == _current)
        return;
    _current = current;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kDiameter) / 2.0 + 1, (height() - kDiameter) / 2.0 + 1, kDiameter - 2,
                        kDiameter - 2);
    // The swatch with its outline ends kDiameter / 2 from the centre and the focus ring covers
    // kDiameter / 2 + 1 to + 3, so a focused swatch and the current one can be told apart. The
    // ring shows whole only in a widget at least kDiameter + 6 each way.
    if (hasFocus()) {
        painter.setPen(QPen(classroomcolors::gold, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-3, -3, 3, 3));
    }
    painter.setPen(QPen(_current ? QColor(Qt::white) : QColor(255, 255, 255, 60), 2));
    painter.setBrush(QColor::fromString(_hex));
    painter.drawEllipse(circle);
}

CountBadge::CountBadge(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kDiameter, kDiameter);
    // Clicks on the badge go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// A count of zero or less hides the badge.
void CountBadge::setCount(int count) {
    _count = count;
    setVisible(count > 0);
    update();
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(classroomcolors::red);
    painter.drawEllipse(rect());
    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
