#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

// Keeps text inside `scope` from leaving or entering it through the clipboard while it lives: the copy, cut and
// paste keys (every binding of the platform, Ctrl+Insert and Shift+Insert included), context menus (their copy
// and paste entries), dragging in and out, middle-click paste and the X11 selection (text selected inside the
// application is taken off it at once). It is an application-wide event filter that looks only at events for
// widgets inside `scope`, installed for the object's life: destroying it restores everything.
// An exam page holds one while a question is shown.
class ClipboardBlock : public QObject {
    Q_OBJECT

public:
    explicit ClipboardBlock(QWidget* scope);
    ~ClipboardBlock() override;

    QWidget* scope() const { return _scope; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _inScope(QObject* object) const;
    void _dropSelection();

    QPointer<QWidget> _scope;
    bool _dropping = false;
};

// The clipboard pages use. Pages hold a Clipboard& so that tests can read what was copied
// (tests/support/fake_clipboard.h).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Puts `text` on the clipboard and says so with `confirmation` in a short message at the bottom of `anchor`'s
    // window (none without an anchor).
    virtual void copy(QWidget* anchor, const QString& text, const QString& confirmation) = 0;

    // Blocks the clipboard for `scope` until the returned object is destroyed.
    virtual std::unique_ptr<ClipboardBlock> block(QWidget* scope) { return std::make_unique<ClipboardBlock>(scope); }
};

// The system clipboard.
class SystemClipboard : public Clipboard {
public:
    void copy(QWidget* anchor, const QString& text, const QString& confirmation) override;
};
