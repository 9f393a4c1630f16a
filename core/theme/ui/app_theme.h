#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// The four branding colours; the defaults are the platform's own until branding says otherwise.
struct ThemeColors {
    QColor background = QColor::fromRgba(0xFFF5F7FA);
    QColor navy = QColor::fromRgba(0xFF0B2545);
    QColor primary = QColor::fromRgba(0xFF0F7C82);
    QColor secondary = QColor::fromRgba(0xFFC9A44C);

    bool operator==(const ThemeColors&) const = default;
};

// The application's look: a palette, the text font and one stylesheet for the whole application.
//
// Pages opt in to the styled pieces by name or property:
// - title bar: a QFrame named "titleBar" (navy, white text and tool buttons) with its title in a QLabel
//   named "titleLabel" (centred, 20 px, bold);
// - card: a QFrame with the property card=true (white, radius 18), plus applyCardShadow for its shadow;
// - raised button: a QPushButton with raised=true (primary background, white text, radius 14);
// - text button: a flat QPushButton (setFlat(true)): primary text on no background;
// - outlined button: a QPushButton with outlined=true (primary border and text, radius 14);
// - text fields: every QLineEdit, QTextEdit and QPlainTextEdit (filled white, radius 14, primary focus border),
//   and every QComboBox in the same shape;
// - labels: error=true (the error colour), muted=true (grey), small=true (12 px), fieldLabel=true (a field's
//   label, semi-bold), heading=true (navy, 17 px, bold), iconTile=true (an icon in the primary colour on a tinted
//   rounded square);
// - scrolling page bodies: a QScrollArea named "pageScroll" (transparent, no frame);
// - the shared display components (core/components/ui) use statValue/statLabel labels and the card properties
//   customBackground (the card paints its own colour) and clickable (a focus border).
// - more labels: accentIcon=true (an icon glyph in the primary colour), brandName=true (the brand's name, navy,
//   26 px, bold), lead=true (14 px); a QFrame with separator=true (a thin grey rule); a flat button with
//   compact=true (less padding);
// - choice chips: a QPushButton with chip=true, selected=true while chosen (fixed teal, whatever the branding);
// - account-type tiles: a QFrame with roleTile="primary" or "navy" (the tint of its square, border and icon);
// - the platform notice: a QFrame named "platformNoticeStrip" (the secondary colour).
// - loaded blocks of pages (core/components/ui/load_state_panel.h, the role homes): loadError=true (a load's
//   failure, small, in the danger red), emptyNote=true (an empty answer's note, grey, padded), note=true (a grey
//   line), greeting=true (a home's greeting, navy, 18 pt, bold).
// Every control that takes the keyboard's focus shows a 2 px ring in the primary colour (white in the title bar,
// navy on raised buttons); applyAppTheme also makes Return and Enter press a focused button, as space does.
struct AppTheme {
    ThemeColors colors;
    QFont font;
    QPalette palette;
    QString styleSheet;
};

// Fixed colours of the theme that pages may use directly.
namespace themecolors {
inline const QColor onSurface = QColor::fromRgba(0xFF1B1F24);
inline const QColor muted = QColor::fromRgba(0xFF6B7280);
inline const QColor fieldBorder = QColor::fromRgba(0xFFE0E0E0);
inline const QColor cardShadow = QColor::fromRgba(0x42000000);
inline const QColor error = QColor::fromRgba(0xFFB3261E);
// The choice chips keep their own colours whatever the branding.
inline const QColor chipSelected = QColor::fromRgba(0xFF0F7C82);
inline const QColor chipBorder = QColor::fromRgba(0xFFE0E0E0);
inline const QColor chipLabel = QColor::fromRgba(0xFF1B1F24);
inline const QColor chipFocus = QColor::fromRgba(0xFF0B2545);
// The fixed colours of list cards and loaded blocks, whatever the branding: something live or done (green), a
// load that failed (red), a note (grey), and the gold of the homes' icons.
inline const QColor success = QColor::fromRgba(0xFF2E7D32);
inline const QColor danger = QColor::fromRgba(0xFFD32F2F);
inline const QColor note = QColor::fromRgba(0xFF757575);
inline const QColor gold = QColor::fromRgba(0xFFC9A44C);
// The learning-management tiles: a gradient from navy to teal whatever the branding.
inline const QColor tileNavy = QColor::fromRgba(0xFF0B2545);
inline const QColor tileTeal = QColor::fromRgba(0xFF0F7C82);

// `colour` at `alpha` (0 to 1): the faint ground under an icon of that colour.
inline QColor faint(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}
} // namespace themecolors

AppTheme buildAppTheme(const ThemeColors& colors, const QFont& textFont);

// Applies the theme to the whole application (font, palette, stylesheet), replacing any earlier one.
void applyAppTheme(QApplication& app, const AppTheme& theme);

// The soft shadow of a card (elevation 3), drawn just below it by a sibling that follows the card. The card
// must sit inside a margin wide enough for the shadow to show.
void applyCardShadow(QWidget* card);
