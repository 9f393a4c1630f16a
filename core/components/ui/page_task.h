#pragma once

#include "core/components/ui/busy_flag.h"
#include "core/utils/error_text.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Starts work on behalf of a page (any widget, or other QObject): `task` runs to its end whatever happens to
// the page, but what comes of it reaches the page only while the page is still there. On success `done` gets
// the task's value (nothing for a task without one); on failure `failed` gets the failure's display text
// (errorText), or the failure itself when it takes a std::exception_ptr. Neither runs once the page is gone,
// so the page's state is never touched after it closed.
//
//     startTask(this, _auth.sendOtp(phone, purpose),
//               [this](OtpSendResult sent) { ...the page's state... },
//               [this](const QString& error) { _error->setError(error); _setBusy(false); });
//
// The task itself must not touch the page: hand it the values it needs (service calls take their parameters by
// value). A page that must act after it is gone (navigation after a sign-in that closed it) keeps its own
// coroutine with explicit checks instead.
template <typename T, typename Done, typename Failed>
void startTask(QObject* page, QCoro::Task<T> task, Done done, Failed failed);

// The same, guarded by `busy`: while it is set nothing starts and the call returns false. `makeTask` makes the
// task only once the guard lets it through (a task starts running as soon as it is made, so a refused second
// press must not make one):
//
//     startTask(this, _sending, [this] { return _auth.sendOtp(_phone->text(), purpose); },
//               [this](OtpSendResult sent) { ... }, [this](const QString& error) { _error->setError(error); });
//
// `busy` is cleared before `done` or `failed` runs, so either may start the next piece of work.
template <typename MakeTask, typename Done, typename Failed>
bool startTask(QObject* page, BusyFlag& busy, MakeTask makeTask, Done done, Failed failed);

namespace pagetask::detail {

template <typename Failed> void fail(Failed& failed, const std::exception_ptr& failure) {
    if constexpr (std::is_invocable_v<Failed&, std::exception_ptr>)
        failed(failure);
    else
        failed(errorText(failure));
}

struct BusyAccess {
    static void set(BusyFlag& busy, bool value) { busy._set(value); }
};

// Runs `task` for `page`; `busy` (when given) belongs to the page and is cleared as soon as the task has ended.
template <typename T, typename Done, typename Failed>
QCoro::Task<> run(QPointer<QObject> page, BusyFlag* busy, QCoro::Task<T> task, Done done, Failed failed) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (busy)
            BusyAccess::set(*busy, false);
        if (!failure) {
            try {
                done();
                co_return;
            } catch (...) {
                failure = std::current_exception();
            }
        }
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (busy)
            BusyAccess::set(*busy, false);
        if (!failure) {
            try {
                done(std::move(*value));
                co_return;
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    // A page that is gone after `done` has nothing to show the failure on.
    if (page)
        fail(failed, failure);
}

} // namespace pagetask::detail

template <typename T, typename Done, typename Failed>
void startTask(QObject* page, QCoro::Task<T> task, Done done, Failed failed) {
    // The runner owns the task and finishes on its own; nothing waits for it.
    (void)pagetask::detail::run<T, Done, Failed>(QPointer<QObject>(page), nullptr, std::move(task), std::move(done),
                                                 std::move(failed));
}

template <typename MakeTask, typename Done, typename Failed>
bool startTask(QObject* page, BusyFlag& busy, MakeTask makeTask, Done done, Failed failed) {
    using pagetask::detail::BusyAccess;
    using Task = std::invoke_result_t<MakeTask&>;
    if (busy.isBusy())
        return false;
    BusyAccess::set(busy, true);
    std::optional<Task> task;
    try {
        task.emplace(makeTask());
    } catch (...) {
        // Failed before it began: the work is over already.
        BusyAccess::set(busy, false);
        pagetask::detail::fail(failed, std::current_exception());
        return true;
    }
    (void)pagetask::detail::run(QPointer<QObject>(page), &busy, std::move(*task), std::move(done), std::move(failed));
    return true;
}
