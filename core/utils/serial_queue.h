#pragma once

#include <coroutine>
#include <deque>
#include <memory>

// Runs coroutine sections one after another, in the order they asked for their turn:
//
//     auto turn = co_await queue.turn();   // waits for every earlier holder to finish
//     ...                                   // the turn ends when `turn` goes out of scope
//
// A holder that fails still ends its turn (the guard is released during unwinding), so the queue
// swallows outcomes and goes on. Turns are handed over directly, in first-come order.
class SerialQueue {
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn {
    public:
        explicit Turn(std::shared_ptr<State> state)
            : _state(std::move(state)) {}
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn() {
            if (!_state)
                return;
            if (_state->waiting.empty()) {
                _state->busy = false;
                return;
            }
            // The turn passes straight to the next waiter, which resumes now.
            auto next = _state->waiting.front();
            _state->waiting.pop_front();
            next.resume();
        }

    private:
        std::shared_ptr<State> _state;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            if (state->busy)
                return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        Turn await_resume() { return Turn(state); }
    };

    Awaiter turn() { return Awaiter{_state}; }
    bool idle() const { return !_state->busy; }

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};
