#pragma once

#include <QString>
#include <coroutine>
#include <memory>
#include <optional>

class QBoxLayout;
class QDialog;
class QVBoxLayout;
class QWidget;

// What the application's dialogs share (the question and the choice, the date and the time picker): the window
// itself, the column a question-like dialog is laid out in, its two answers, and awaiting its end.
namespace dialogframe {

// A modal-to-be dialog over `parent`, laid out in `parent`'s text direction (a dialog is a window of its own and
// would take the application's direction, not its page's).
QDialog* make(QWidget* parent, const QString& title, const QString& objectName);

// The column of a dialog with a heading, a body and answers at the end: the usual margins and spacing.
QVBoxLayout* column(QDialog* dialog);

struct Answer {
    QString label;
    QString objectName;
};

// The cancelling and the confirming answer, at the end of `layout`: flat buttons, the confirming one the
// default (Enter), the cancelling one rejecting the dialog as Esc does.
void addAnswers(QDialog* dialog, QBoxLayout* layout, const Answer& cancel, const Answer& confirm);

// Awaits the closing of a dialog: its result code, or none when it was destroyed unanswered (its parent went
// away). The waiting coroutine resumes from the event loop, never inside the dialog's own call stack, so whatever
// the caller does next (even deleting the dialog's parent) is safe. The dialog is deleted once it has closed.
//
//     dialogframe::Closed closed(dialog);
//     dialog->open();
//     const std::optional<int> code = co_await closed;
class Closed {
public:
    explicit Closed(QDialog* dialog);

    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    std::optional<int> await_resume() const { return _state->code; }

private:
    struct State {
        bool done = false;
        std::optional<int> code;
        std::coroutine_handle<> waiter;
    };

    static void _finish(const std::shared_ptr<State>& state, std::optional<int> code);

    std::shared_ptr<State> _state;
};

} // namespace dialogframe
