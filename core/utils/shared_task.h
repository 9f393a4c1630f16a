#pragma once

#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

// One running coroutine whose outcome any number of callers can wait for. The work starts at once;
// every waiter gets the same value or the same exception.
template <typename T> class SharedTask : public std::enable_shared_from_this<SharedTask<T>> {
public:
    static std::shared_ptr<SharedTask> start(QCoro::Task<T> work) {
        auto shared = std::shared_ptr<SharedTask>(new SharedTask());
        _drive(shared, std::move(work));
        return shared;
    }

    bool done() const { return _done; }

    struct Awaiter {
        std::shared_ptr<SharedTask> self;
        bool await_ready() const noexcept { return self->_done; }
        void await_suspend(std::coroutine_handle<> handle) { self->_waiters.push_back(handle); }
        T await_resume() const {
            if (self->_error)
                std::rethrow_exception(self->_error);
            return *self->_value;
        }
    };

    Awaiter result() { return Awaiter{this->shared_from_this()}; }

private:
    SharedTask() = default;

    // Detached: the Task it returns is dropped, the frame frees itself when it finishes.
    static QCoro::Task<> _drive(std::shared_ptr<SharedTask> self, QCoro::Task<T> work) {
        try {
            self->_value.emplace(co_await work);
        } catch (...) {
            self->_error = std::current_exception();
        }
        self->_done = true;
        auto waiters = std::move(self->_waiters);
        for (auto handle : waiters)
            handle.resume();
    }

    bool _done = false;
    std::optional<T> _value;
    std::exception_ptr _error;
    std::vector<std::coroutine_handle<>> _waiters;
};
