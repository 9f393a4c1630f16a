#pragma once

#include "core/utils/bidi_text.h"

#include <QString>

class QLabel;
class QPainter;
class QRect;
class QWidget;

// Text from outside the application (server answers, names people typed, file names) is shown exactly as it is.
// A QLabel reads a text that looks like markup as rich text, so a server (or anyone who can write an
// announcement) could change the layout or have local images loaded; a button or menu entry takes "&" as the
// marker of its shortcut key and hides it. Every widget that shows such text goes through these helpers.

// The property that marks a widget showing outside text, so that checks of the application's own texts (no
// Arabic left on an English page) can leave it out.
inline constexpr const char* kOutsideTextProperty = "outsideText";

// A label for outside text: plain text, marked as outside text.
QLabel* plainLabel(const QString& text = QString(), QWidget* parent = nullptr);

// Shows `text` in `label` as plain text and marks the label as showing outside text.
void setPlainText(QLabel* label, const QString& text);

// Lines `label` up at the page's start edge whatever its text's own direction: a label otherwise aligns by
// its text's direction, so an Arabic name beside an icon on an English page would sit at the far side. For a line
// beside an icon or in a column of lines; the text itself is still laid out by its own direction. The label's
// vertical alignment is kept, and the edge follows the label's layout direction when that changes.
void alignAtPageStart(QLabel* label);

// `text` for a menu entry, button or check box label: each "&" shows as itself.
QString menuText(const QString& text);

// Where a painted line of outside text sits across its rectangle. Lines that stack in a column beside an icon
// line up at the page's start edge whatever their own direction; a line standing alone can begin where its own
// direction begins.
enum class LineAlignment { pageStart, textStart, centre };

// Paints one line of outside text, or of a translated text holding isolated outside values, in `rect` with the
// painter's font and pen: laid out by the text's own direction (its first strong letter, else `pageDirection`),
// so an Arabic sentence on an English page keeps its full stop at its own end, and elided at its logical end when
// it is wider than `rect`.
void drawOutsideLine(QPainter* painter, const QRect& rect, const QString& text, Qt::LayoutDirection pageDirection,
                     LineAlignment alignment = LineAlignment::pageStart);
