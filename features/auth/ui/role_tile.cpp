/*
 * Turns a plain frame into one large button with a picture, two texts and an arrow. Mouse and
 * keyboard input both end in _tap, which emits the signal and then runs the callback given at
 * construction. The inner widgets let the pointer through, so presses land on the frame, and a
 * pressed flag ties a release to the press that began it. Colours are left to the stylesheet,
 * which can select on the properties set in the constructor.
 */
#include "features/auth/ui/role_tile.h"

#include "core/branding/ui/brand_image.h"
#include "core/components/ui/material_icons.h"
#include "core/theme/ui/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
constexpr int kFallbackIconSize = 28;
constexpr int kArrowSize = 24;
} // namespace

RoleTile::RoleTile(QString imageSource, QString fallbackIcon, QString title, QString subtitle, Tint tint,
                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent)
    , _tint(tint)
    , _onTap(std::move(onTap)) {
    setProperty("card", true);
    // A stylesheet can select on this value. It is set during construction, before the tile is
    // first styled; changing it later would need the style to be applied again.
    setProperty("roleTile", _tint == Tint::navy ? QStringLiteral("navy") : QStringLiteral("primary"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    // Needed for the :hover style of a frame.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Takes the width the layout offers, while the height stays at what the contents ask for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A frame has no text of its own for a screen reader, so the title and the subtitle are passed
    // on here.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);

    // The pieces are created without a parent; adding them to the layouts below makes them
    // children of the tile or of the square, which then own them.
    _square = new QFrame;
    _square->setObjectName(QStringLiteral("roleTileSquare"));
    _square->setFixedSize(kSquareSize, kSquareSize);
    _fallback = new QLabel(fallbackIcon);
    _fallback->setObjectName(QStringLiteral("roleTileFallbackIcon"));
    _fallback->setFont(materialicons::font(kFallbackIconSize));
    _fallback->setAlignment(Qt::AlignCenter);
    // The picture gets the fallback label to go with it. A picture 30 wide centred in the square
    // of 50 leaves 10 on each side.
    _image = new BrandImage(std::move(imageSource), _fallback, kImageSize, Qt::KeepAspectRatio);
    _image->setObjectName(QStringLiteral("roleTileImage"));
    auto* squareLayout = new QHBoxLayout(_square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(_image, 0, Qt::AlignCenter);

    _title = new QLabel(title);
    _title->setObjectName(QStringLiteral("roleTileTitle"));
    _title->setWordWrap(true);
    _subtitle = new QLabel(subtitle);
    _subtitle->setObjectName(QStringLiteral("roleTileSubtitle"));
    _subtitle->setProperty("muted", true);
    _subtitle->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);

    _arrow = new QLabel;
    _arrow->setObjectName(QStringLiteral("roleTileArrow"));
    _arrow->setFont(materialicons::font(kArrowSize));
    _arrow->setAlignment(Qt::AlignCenter);
    _updateArrow();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 14, 16);
    row->setSpacing(14);
    row->addWidget(_square, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(_arrow, 0, Qt::AlignVCenter);

    // The tile's pieces never take the pointer or focus from the card.
    for (QWidget* piece : {static_cast<QWidget*>(_square), static_cast<QWidget*>(_title),
                           static_cast<QWidget*>(_subtitle), static_cast<QWidget*>(_arrow)})
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);

    applyCardShadow(this);
}

void RoleTile::setImageSource(const QString& source) {
    _image->setSource(source);
}

QString RoleTile::title() const {
    return _title->text();
}

QString RoleTile::subtitle() const {
    return _subtitle->text();
}

// Only the left button arms the tile. Accepting the press keeps it from going on to the parent,
// and the matching release comes back here even if the pointer has left the tile.
void RoleTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void RoleTile::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a press on this tile. The flag is cleared before the tap runs,
    // so the next press starts from a clean state whatever the callback does.
    if (event->button() == Qt::LeftButton && _pressed) {
        _pressed = false;
        event->accept();
        // Like a button: letting go outside the card cancels the tap.
        if (rect().contains(event->position().toPoint()))
            _tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void RoleTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        _tap();
        return;
    default:
        // Other keys go to the base class, which leaves them for the parent, so shortcuts such as
        // Esc still reach the page.
        QFrame::keyPressEvent(event);
    }
}

void RoleTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _updateArrow();
}

// The callback is read from the tile after the signal has been emitted, so a slot on tapped() must
// not delete the tile on the spot.
void RoleTile::_tap() {
    Q_EMIT tapped();
    if (_onTap)
        _onTap();
}

// The row layout mirrors itself, but the arrow is a glyph named by its text and has to be swapped
// by hand to keep pointing at the end edge.
void RoleTile::_updateArrow() {
    _arrow->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left")
                                                         : QStringLiteral("chevron_right"));
}
