#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace socketio {

// A value that is set once and can be awaited: the bridge from callbacks (acknowledgements, timers) to
// coroutines. The first `set` wins; later ones are ignored, which is how a late or second acknowledgement
// is dropped. Copies share the value. The waiting coroutine is resumed inside `set`.
template <typename T> class OneShot {
public:
    OneShot()
        : _state(std::make_shared<State>()) {}

    bool set(T value) const {
        if (_state->value)
            return false;
        _state->value = std::move(value);
        if (auto waiter = std::exchange(_state->waiter, {}))
            waiter.resume();
        return true;
    }

    bool isSet() const { return _state->value.has_value(); }

    // Awaitable directly (QCoro's tasks accept only types with the await_* members).
    bool await_ready() const noexcept { return _state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept { _state->waiter = h; }
    T await_resume() const { return *_state->value; }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> _state;
};

} // namespace socketio
