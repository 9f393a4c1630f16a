#include "core/components/ui/clipboard.h"

#include "core/components/ui/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool isClipboardKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste);
}

// Widgets that start a drag from their text or rows (a scroll area's events arrive at its viewport).
bool startsDrags(const QObject* object) {
    for (const QObject* candidate : {object, static_cast<const QObject*>(object->parent())}) {
        if (candidate && (candidate->inherits("QLineEdit") || candidate->inherits("QTextEdit") ||
                          candidate->inherits("QPlainTextEdit") || candidate->inherits("QLabel") ||
                          candidate->inherits("QAbstractItemView")))
            return true;
    }
    return false;
}

} // namespace

ClipboardBlock::ClipboardBlock(QWidget* scope)
    : _scope(scope) {
    qApp->installEventFilter(this);
    // Selecting text puts it on the X11 selection before any event here could stop it; take it off again.
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && clipboard->supportsSelection()) {
        connect(clipboard, &QClipboard::selectionChanged, this, &ClipboardBlock::_dropSelection);
        _dropSelection();
    }
}

ClipboardBlock::~ClipboardBlock() {
    qApp->removeEventFilter(this);
}

bool ClipboardBlock::_inScope(QObject* object) const {
    if (!_scope || !object || !object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == _scope || _scope->isAncestorOf(widget);
}

void ClipboardBlock::_dropSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only what this application put there: the user's selection in other programs is theirs. Clearing announces
    // a change of its own, which must not clear again.
    if (_dropping || !_scope || !clipboard->ownsSelection())
        return;
    _dropping = true;
    clipboard->clear(QClipboard::Selection);
    _dropping = false;
}

bool ClipboardBlock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (isClipboardKey(static_cast<QKeyEvent*>(event)) && _inScope(watched)) {
            // Accepting the override keeps application shortcuts (a Copy action) from firing; the key itself
            // then goes nowhere.
            event->accept();
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (_inScope(watched)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (_inScope(watched)) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the X11 selection.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && _inScope(watched))
            return true;
        break;
    case QEvent::MouseMove:
        // A move with the left button held starts dragging selected text out; selecting by dragging is blocked
        // with it, which the X11 selection would leak anyway.
        if ((static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) && _inScope(watched) && startsDrags(watched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SystemClipboard::copy(QWidget* anchor, const QString& text, const QString& confirmation) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    if (anchor)
        showToast(anchor, confirmation);
}
