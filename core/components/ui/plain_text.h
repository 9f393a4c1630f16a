#pragma once

#include <QString>

class QLabel;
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

// `text` for a menu entry, button or check box label: each "&" shows as itself.
QString menuText(const QString& text);
