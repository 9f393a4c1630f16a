/*
 * Shows an error as plain text in a label that starts hidden; setError() makes its visibility
 * follow the text, and clear() passes an empty one.
 */
#include "core/components/ui/error_line.h"

ErrorLine::ErrorLine(const QString& objectName, QWidget* parent)
    : QLabel(parent) {
    setObjectName(objectName);
    setProperty("error", true);
    // Server messages among them: never markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void ErrorLine::setError(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

void ErrorLine::clear() {
    setError(QString());
}
