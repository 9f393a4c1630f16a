/*
 * Turns the branding colours and a font into one look and applies it to the application.
 * buildAppTheme fills a palette and joins a large base stylesheet with three smaller rule sets,
 * and applyAppTheme hands the result to Qt. Many rules select widgets by object name or dynamic
 * property, so a widget gets such a style by carrying the matching name or property. Card shadows
 * stand apart from the stylesheet: applyCardShadow creates a sibling widget that watches the
 * card's events and keeps its own place, visibility and stacking in step with it.
 */
#include "core/theme/ui/app_theme.h"

#include "core/theme/ui/keyboard_habits.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// Writes a colour in a form that stylesheets read. The #rrggbb form has no room for alpha, so it
// serves opaque colours only; onSurface at 0.12 becomes "rgba(27, 31, 36, 0.120)".
QString css(const QColor& colour) {
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

// Sets the alpha outright instead of scaling the one already there. The colour is taken by value,
// so the shared theme constants stay unchanged.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// Sets the same roles in all three groups. Only the text roles differ: in the disabled group
// WindowText, Text and ButtonText are faded, while the backgrounds and accents are the same in
// each group.
QPalette buildPalette(const ThemeColors& colors) {
    const QColor white(Qt::white);
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // The stylesheet uses the same 0.38 fade for its disabled text, so widgets drawn from the
        // palette match those drawn from the rules. Change both together.
        const QColor text = disabled ? withAlpha(themecolors::onSurface, 0.38) : themecolors::onSurface;
        palette.setColor(group, QPalette::Window, colors.background);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::AlternateBase, colors.background);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, themecolors::muted);
        palette.setColor(group, QPalette::Button, white);
        palette.setColor(group, QPalette::ButtonText, disabled ? text : colors.primary);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::Highlight, colors.primary);
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, colors.primary);
        palette.setColor(group, QPalette::LinkVisited, colors.navy);
        palette.setColor(group, QPalette::ToolTipBase, colors.navy);
        palette.setColor(group, QPalette::ToolTipText, white);
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, colors.background);
        palette.setColor(group, QPalette::Mid, themecolors::fieldBorder);
        palette.setColor(group, QPalette::Dark, themecolors::muted);
        palette.setColor(group, QPalette::Shadow, themecolors::cardShadow);
    }
    return palette;
}

// The shared display components' pieces: figure cards, cards with their own colour, clickable cards.
QString displayComponentRules(const ThemeColors& colors) {
    // The customBackground rule names two properties, so it outweighs the base rule for
    // card="true" and its white background wherever the two stand in the sheet.
    return QStringLiteral(R"(
QLabel[statValue="true"] { color: %1; font-size: 20px; font-weight: bold; }
QLabel[statLabel="true"] { color: %2; font-size: 12.5px; }
QFrame[card="true"][customBackground="true"] { background: transparent; }
QFrame[card="true"][clickable="true"]:focus { border: 2px solid %3; }
)")
        .arg(css(themecolors::onSurface), css(themecolors::muted), css(colors.primary));
}

// The pieces of the entry pages and the gates: icons in the accent colour, the brand's name, the choice chips
// and the account-type tiles, and the notice strip.
QString pieceRules(const ThemeColors& colors) {
    // The colours go in by two arg() calls. The first fills the nine lowest markers, %1 to %9, and
    // the second fills what is left, %10 to %14, in order. Each marker must therefore stay in use:
    // if %4 vanished from the text, the colours after it would move on to the wrong markers. The
    // rule for a selected chip weighs the same as the one for a hovered chip and wins by standing
    // after it, so a chosen chip stays filled under the pointer. Qt does not look at property
    // selectors again when a property changes later; the widget has to be polished anew.
    return QStringLiteral(R"(
QLabel[accentIcon="true"] { color: %3; }
QLabel[brandName="true"] { color: %2; font-size: 26px; font-weight: bold; }
QLabel[lead="true"] { font-size: 14px; }
QFrame[separator="true"] { background: %4; border: none; }
QPushButton[flat="true"][compact="true"] { padding: 6px 10px; }

QFrame#platformNoticeStrip { background: %5; }
QFrame#platformNoticeStrip QLabel { color: %1; font-weight: 600; }

QPushButton[chip="true"] {
    background: white; color: %6; border: 1px solid %7; border-radius: 14px; padding: 14px 12px; font-weight: 600;
}
QPushButton[chip="true"]:hover { background: #F3F8F8; }
QPushButton[chip="true"]:focus { border: 2px solid %8; padding: 13px 11px; }
QPushButton[chip="true"][selected="true"] { background: %8; color: white; border-color: %8; }
QPushButton[chip="true"][selected="true"]:focus { border: 2px solid %9; }

QFrame[roleTile="primary"], QFrame[roleTile="navy"] { border: 2px solid transparent; }
QFrame#roleTileSquare { border: none; border-radius: 14px; }
QLabel#roleTileTitle { color: %1; font-size: 15px; font-weight: bold; }
QLabel#roleTileSubtitle { font-size: 12px; }
QLabel#roleTileArrow { color: %10; }
QFrame[roleTile="primary"]:hover { border-color: %11; }
QFrame[roleTile="primary"]:focus { border-color: %3; }
QFrame[roleTile="primary"] QFrame#roleTileSquare { background: %12; }
QFrame[roleTile="primary"] QLabel#roleTileFallbackIcon { color: %3; }
QFrame[roleTile="navy"]:hover { border-color: %13; }
QFrame[roleTile="navy"]:focus { border-color: %2; }
QFrame[roleTile="navy"] QFrame#roleTileSquare { background: %14; }
QFrame[roleTile="navy"] QLabel#roleTileFallbackIcon { color: %2; }
)")
        .arg(css(themecolors::onSurface), css(colors.navy), css(colors.primary), css(themecolors::fieldBorder),
             css(colors.secondary), css(themecolors::chipLabel), css(themecolors::chipBorder),
             css(themecolors::chipSelected), css(themecolors::chipFocus))
        .arg(css(themecolors::muted), css(withAlpha(colors.primary, 0.25)), css(withAlpha(colors.primary, 0.12)),
             css(withAlpha(colors.navy, 0.25)), css(withAlpha(colors.navy, 0.12)));
}

// The blocks that show a load: its failure, an empty answer's note, grey lines, a home's greeting.
QString loadedBlockRules(const ThemeColors& colors) {
    // Both kinds of note share %2 and so the same grey; only emptyNote adds padding. The
    // greeting's size is in points, so unlike the pixel sizes it follows the screen's logical DPI.
    return QStringLiteral(R"(
QLabel[loadError="true"] { color: %1; font-size: 12px; }
QLabel[emptyNote="true"] { color: %2; padding: 12px; }
QLabel[note="true"] { color: %2; }
QLabel[greeting="true"] { color: %3; font-size: 18pt; font-weight: bold; }
)")
        .arg(css(themecolors::danger), css(themecolors::note), css(colors.navy));
}

} // namespace

AppTheme buildAppTheme(const ThemeColors& colors, const QFont& textFont) {
    // The stylesheet starts empty and is filled below, again with nine colours in the first arg()
    // call and %10 to %14 in the second. Focus rings must not change a control's size, or the
    // layout would jump. Text fields, combo boxes and outlined buttons therefore give up one pixel
    // of padding when the border grows by one: a QLineEdit has 1 + 13 px above its text without
    // focus and 2 + 12 px with it. Raised and flat buttons instead carry a transparent 2 px border
    // all the time, which focus only colours.
    AppTheme theme{colors, textFont, buildPalette(colors), {}};

    // Sizes are in pixels so that they match across screens and fonts.
    theme.styleSheet =
        QStringLiteral(R"(
QFrame#titleBar { background: %2; border: none; }
QFrame#titleBar QLabel { color: white; }
QFrame#titleBar QLabel#titleLabel { font-size: 20px; font-weight: bold; qproperty-alignment: AlignCenter; }
QFrame#titleBar QToolButton {
    color: white; background: transparent; border: 2px solid transparent; border-radius: 20px; padding: 4px;
}
QFrame#titleBar QToolButton:hover { background: rgba(255, 255, 255, 0.14); }
QFrame#titleBar QToolButton:focus { background: rgba(255, 255, 255, 0.14); border-color: white; }
QFrame#titleBar QToolButton::menu-indicator { image: none; width: 0; }

QFrame[card="true"] { background: white; border: none; border-radius: 18px; margin: 0; }

QPushButton[raised="true"] {
    background: %3; color: white; border: 2px solid transparent; border-radius: 14px; padding: 12px 18px;
    font-weight: 600;
}
QPushButton[raised="true"]:hover { background: %5; }
QPushButton[raised="true"]:focus { background: %5; border-color: %2; }
QPushButton[raised="true"]:pressed { background: %6; }
QPushButton[raised="true"]:disabled { background: %7; color: %8; }

QPushButton[flat="true"] {
    background: transparent; color: %3; border: 2px solid transparent; border-radius: 14px; padding: 8px 14px;
    font-weight: 600;
}
QPushButton[flat="true"]:hover { background: %9; }
QPushButton[flat="true"]:focus { background: %9; border-color: %3; }
QPushButton[flat="true"]:pressed { background: %10; }
QPushButton[flat="true"]:disabled { color: %8; }

QLineEdit, QTextEdit, QPlainTextEdit {
    background: white; color: %1; border: 1px solid %4; border-radius: 14px; padding: 13px 15px;
    selection-background-color: %3; selection-color: white;
}
QTextEdit, QPlainTextEdit { padding: 7px 9px; }
QLineEdit:focus { border: 2px solid %3; padding: 12px 14px; }
QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; padding: 6px 8px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %8; }

QMenu { background: white; color: %1; border: 1px solid %4; padding: 6px 0; }
QMenu::item { padding: 10px 28px 10px 20px; }
QMenu::item:selected { background: %9; }
QMenu::item:disabled { color: %12; }
QMenu::icon { padding: 0 12px; }
QMenu::separator { height: 1px; background: %4; margin: 6px 0; }

QToolTip { background: %2; color: white; border: none; padding: 6px 10px; }

QDialog { background: white; }
QDialog QLabel#dialogTitle { color: %1; font-size: 20px; font-weight: bold; }
QDialog QLabel#dialogText, QDialog QLabel#dialogOptionText { color: %1; }
QDialog QPushButton[option="true"] {
    background: transparent; border: 2px solid transparent; border-radius: 0; padding: 10px 22px;
}
QDialog QPushButton[option="true"]:hover { background: %9; }
QDialog QPushButton[option="true"]:focus { background: %9; border-color: %3; }

QLabel#toast { background: %11; color: white; border-radius: 10px; padding: 12px 18px; }

QPushButton[outlined="true"] {
    background: transparent; color: %3; border: 1px solid %3; border-radius: 14px; padding: 13px 19px;
    font-weight: 600;
}
QPushButton[outlined="true"]:hover { background: %9; }
QPushButton[outlined="true"]:focus { background: %9; border: 2px solid %3; padding: 12px 18px; }
QPushButton[outlined="true"]:pressed { background: %10; }
QPushButton[outlined="true"]:disabled { color: %8; border-color: %7; }

QComboBox {
    background: white; color: %1; border: 1px solid %4; border-radius: 14px; padding: 12px 15px;
}
QComboBox:focus { border: 2px solid %3; padding: 11px 14px; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/theme/expand_more.png); width: 22px; height: 22px; }
QComboBox QAbstractItemView { background: white; color: %1; border: 1px solid %4; selection-background-color: %9;
    selection-color: %1; outline: none; }

QLabel[error="true"] { color: %13; }
QLabel[muted="true"] { color: %12; }
QLabel[small="true"] { font-size: 12px; }
QLabel[fieldLabel="true"] { color: %1; font-weight: 600; }
QLabel[heading="true"] { color: %2; font-size: 17px; font-weight: bold; }
QLabel[iconTile="true"] { color: %3; background: %10; border-radius: 12px; }
QToolButton[autoRaise="true"] { background: transparent; border: 2px solid transparent; border-radius: 8px; }
QToolButton[autoRaise="true"]:hover { background: rgba(128, 128, 128, 0.18); }
QToolButton[autoRaise="true"]:focus { border-color: %3; }
QToolButton[fieldIcon="true"] {
    color: %12; background: transparent; border: 2px solid transparent; border-radius: 8px; padding: 0;
}
QToolButton[fieldIcon="true"]:hover { color: %3; }
QToolButton[fieldIcon="true"]:focus { color: %3; border-color: %3; }

QScrollArea#pageScroll, QWidget#pageCanvas, QWidget#pageColumn { background: transparent; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %14; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: %12; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

QProgressBar { background: %10; border: none; border-radius: 2px; max-height: 4px; min-height: 4px; }
QProgressBar::chunk { background: %3; border-radius: 2px; }

QCheckBox { color: %1; spacing: 10px; border: 2px solid transparent; border-radius: 10px; padding: 4px 6px; }
QCheckBox:focus { border-color: %3; }
)")
            .arg(css(themecolors::onSurface), css(colors.navy), css(colors.primary), css(themecolors::fieldBorder),
                 css(colors.primary.lighter(112)), css(colors.primary.darker(115)),
                 css(withAlpha(themecolors::onSurface, 0.12)), css(withAlpha(themecolors::onSurface, 0.38)),
                 css(withAlpha(colors.primary, 0.08)))
            .arg(css(withAlpha(colors.primary, 0.16)), css(QColor::fromRgba(0xF0323232)), css(themecolors::muted),
                 css(themecolors::error), css(withAlpha(themecolors::onSurface, 0.25)));
    // These sets come after the base rules because, between selectors of equal weight, Qt takes
    // the later one.
    theme.styleSheet += displayComponentRules(colors);
    theme.styleSheet += loadedBlockRules(colors);
    theme.styleSheet += pieceRules(colors);
    return theme;
}

// The stylesheet is set last: setting it polishes the widgets again, and by then the new font and
// palette are in place.
void applyAppTheme(QApplication& app, const AppTheme& theme) {
    QApplication::setFont(theme.font);
    QApplication::setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
    // The feel goes with the look: every button takes Return as well as space.
    installKeyboardHabits(app);
}

namespace {

// A card's soft shadow (elevation 3), painted by a sibling just below the card. A QGraphicsEffect on the card
// would do the same, but it renders the card's children through an off-screen image, which draws some of
// them (combo boxes) in the wrong direction in right-to-left layouts and costs a copy on every repaint.
class CardShadow : public QWidget {
public:
    // How far, in pixels, the shadow widget reaches beyond the card on each side, and also the
    // number of layers painted.
    static constexpr int kBlur = 8;
    // Moves the shadow down; _sync adds the same amount to the widget's height to make room for
    // it.
    static constexpr int kOffsetY = 2;
    // Must equal the border-radius of the card="true" rule in the stylesheet, or the shadow's
    // corners will not follow the card's.
    static constexpr qreal kRadius = 18;

    // The card's parent becomes the shadow's parent and so its owner. A card without a parent is
    // accepted: the shadow then stays hidden until a ParentChange event brings one.
    explicit CardShadow(QWidget* card)
        : QWidget(card->parentWidget())
        , _card(card) {
        setObjectName(QStringLiteral("cardShadow"));
        // The shadow reaches past the card and may lie over neighbouring widgets, which would
        // otherwise lose the mouse clicks in that strip.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        card->installEventFilter(this);
        // The signal comes from inside the card's destructor, possibly while the parent is
        // deleting its children, so the deletion is deferred. If the parent deletes the shadow
        // first, the pending deletion is dropped.
        connect(card, &QObject::destroyed, this, &QObject::deleteLater);
        // The card may already be placed and shown, and then no event would come to position the
        // shadow.
        _sync();
    }

protected:
    // Only watches: the base class returns false, so the card still receives each event. _sync
    // changes the shadow and never the card, so it does not set off another of these events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _card) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
                _sync();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Equal layers from the blur's outer edge inwards: the shadow fades away from the card.
        const QRectF card = QRectF(rect()).adjusted(kBlur, kBlur + kOffsetY, -kBlur, -kBlur);
        QColor layer = themecolors::cardShadow;
        // The layers overlap, so each gets a small share of the alpha. With cardShadow at about
        // 0.26, a layer has about 0.016, and where all eight lie on each other they reach about
        // 0.12.
        layer.setAlphaF(themecolors::cardShadow.alphaF() * 0.5 / kBlur);
        painter.setBrush(layer);
        // Light falls from above: the shadow spreads least at the top and most at the bottom.
        for (int i = kBlur; i >= 1; --i) {
            // The outermost layer, i = 8, spreads 5.6 px to the sides, 2.8 px at the top and 8 px
            // at the bottom, where it ends exactly on the widget's lower edge; a wider spread
            // there would be cut off. The corner radius grows with the side spread, so the curves
            // stay parallel to the card's.
            const qreal side = i * 0.7;
            painter.drawRoundedRect(card.adjusted(-side, -i * 0.35, side, i), kRadius + side, kRadius + side);
        }
    }

private:
    // Brings the shadow in line with the card's present state: parent first, then visibility,
    // geometry and stacking. It works from that state and not from the event, so calling it more
    // often than needed gives the same result.
    void _sync() {
        if (!_card)
            return;
        QWidget* host = _card->parentWidget();
        // Geometry and stacking only make sense between siblings, so the shadow follows the card
        // to a new parent before anything else. setParent also hides the widget, which is why the
        // normal path goes on to show() again. With no new parent the shadow simply stays hidden.
        if (parentWidget() != host) {
            setParent(host);
            if (!host)
                return;
        }
        // isHidden tells of the card's own state, not its ancestors': when a whole page is hidden,
        // the shadow remains marked as shown and comes back with the page. A card that is a window
        // has its geometry in screen coordinates, which a child of the host cannot use.
        if (!host || _card->isHidden() || _card->isWindow()) {
            hide();
            return;
        }
        setGeometry(_card->geometry().adjusted(-kBlur, -kBlur, kBlur, kBlur + kOffsetY));
        show();
        // Puts the shadow directly beneath the card; without this it could cover the card, as a
        // newer sibling is stacked on top.
        stackUnder(_card);
    }

    // Becomes null when the card is destroyed, which covers the time until the deferred deletion
    // of the shadow runs.
    QPointer<QWidget> _card;
};

} // namespace

// The property marks the card for the rest of its life, so a repeated call does nothing; a second
// shadow would lie over the first and darken it. No pointer is kept here, because the shadow goes
// with its parent or with the card, whichever is destroyed first.
void applyCardShadow(QWidget* card) {
    if (card->property("shadowed").toBool())
        return;
    card->setProperty("shadowed", true);
    new CardShadow(card);
}
