/*
 * Installs one application-wide event filter that turns a plain Return or Enter press on a focused
 * push or tool button into a click. A key press that fails a check goes on to its normal handling.
 */
#include "core/theme/ui/keyboard_habits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class KeyboardHabits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that bit is masked out; Ctrl+Return
        // still passes through, and the repeats of a held key add no clicks.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Push and tool buttons only: a check box keeps Return for the form it sits in.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
            return false;
        if (!button->isEnabled() || !button->isVisible() || !button->hasFocus())
            return false;
        button->animateClick();
        // Consumes the key, so a dialog's default button does not act on it too.
        return true;
    }
};

} // namespace

void installKeyboardHabits(QApplication& app) {
    static const char* const kInstalled = "quorvaneKeyboardHabits";
    if (app.property(kInstalled).toBool())
        return;
    app.setProperty(kInstalled, true);
    app.installEventFilter(new KeyboardHabits(&app));
}
