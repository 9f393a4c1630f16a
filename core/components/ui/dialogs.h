#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// The dialogs pages ask questions with. Pages hold a Dialogs& so that tests can answer on cue.
// Each dialog opens over `parent` (modal to its window, in its text direction) and the coroutine finishes
// when it closes; the caller must check that it is still alive afterwards.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // One choice among `options`; the option at `checkedIndex` (none when out of range) carries a check
    // mark. Gives the chosen index, or none when the dialog is closed without a choice.
    virtual QCoro::Task<std::optional<int>> choose(QWidget* parent, QString title, QStringList options,
                                                   int checkedIndex = -1) = 0;

    // A question with a cancelling and a confirming answer; true only for the confirming one.
    virtual QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                                      QString confirmLabel) = 0;
};

// The dialogs of the running application, over QDialog. Esc closes without an answer; Enter takes the
// focused option of a choice and the confirming answer of a question.
class WidgetDialogs : public Dialogs {
public:
    // Dialogs asked without a parent open over `defaultParent` (the root view), when it is still there.
    explicit WidgetDialogs(QWidget* defaultParent = nullptr);

    QCoro::Task<std::optional<int>> choose(QWidget* parent, QString title, QStringList options,
                                           int checkedIndex = -1) override;
    QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                              QString confirmLabel) override;

private:
    QWidget* _parentOr(QWidget* parent) const;

    QPointer<QWidget> _defaultParent;
};
