#pragma once

#include "core/utils/error_text.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <concepts>
#include <exception>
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

namespace pagetask::detail {

template <typename Failed> void fail(Failed& failed, const std::exception_ptr& failure) {
    if constexpr (std::is_invocable_v<Failed&, std::exception_ptr>)
        failed(failure);
    else
        failed(errorText(failure));
}

template <typename T, typename Done, typename Failed>
QCoro::Task<> run(QPointer<QObject> page, QCoro::Task<T> task, Done done, Failed failed) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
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
    (void)pagetask::detail::run<T, Done, Failed>(QPointer<QObject>(page), std::move(task), std::move(done),
                                                 std::move(failed));
}
