#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

// Runs the event loop until a task finishes and hands back its value or rethrows its exception.
// (QCoro::waitFor of this QCoro version never returns when the task throws.)
namespace detail {

template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <typename T> QCoro::Task<> driveTask(QCoro::Task<T> task, TaskOutcome<T>* outcome) {
    try {
        outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

inline QCoro::Task<> driveVoidTask(QCoro::Task<> task, TaskOutcome<bool>* outcome) {
    try {
        co_await task;
        outcome->value.emplace(true);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

template <typename T> T awaitTask(QCoro::Task<T> task) {
    detail::TaskOutcome<T> outcome;
    auto driver = detail::driveTask(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void awaitTask(QCoro::Task<> task) {
    detail::TaskOutcome<bool> outcome;
    auto driver = detail::driveVoidTask(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}
