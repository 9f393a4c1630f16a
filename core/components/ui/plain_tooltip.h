#pragma once

#include <QString>

// `text` (from outside: a name, a file name) as a tooltip that shows it exactly. Qt shows a tooltip that looks
// like markup (Qt::mightBeRichText) as rich text, so the text is handed over escaped, as a paragraph of its own.
// An empty text stays empty (no tooltip). Defined with the other plain-text helpers (plain_text.h).
QString plainToolTip(const QString& text);
