#pragma once

#include "core/network/stack/network_stack.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace net {

// co_await sendAndWait(client, request): the reply. The coroutine is resumed straight from the reply's callback, or
// not at all when the client goes first; a coroutine destroyed while it waits is not resumed.
class ReplyAwaiter {
public:
    struct Pending {
        std::optional<Reply> reply;
        std::coroutine_handle<> waiting;
    };

    explicit ReplyAwaiter(std::shared_ptr<Pending> pending)
        : _pending(std::move(pending)) {}
    ReplyAwaiter(ReplyAwaiter&&) noexcept = default;
    ReplyAwaiter& operator=(ReplyAwaiter&&) = delete;
    ~ReplyAwaiter() {
        if (_pending)
            _pending->waiting = {};
    }

    bool await_ready() const noexcept { return _pending->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { _pending->waiting = waiting; }
    Reply await_resume() { return std::move(*_pending->reply); }

private:
    std::shared_ptr<Pending> _pending;
};

// Sends `request`; `call`, when given, receives the exchange so that it can be aborted.
inline ReplyAwaiter sendAndWait(HttpClient& client, Request request, std::shared_ptr<Call>* call = nullptr) {
    auto pending = std::make_shared<ReplyAwaiter::Pending>();
    std::shared_ptr<Call> sent = client.send(std::move(request), [pending](Reply reply) {
        pending->reply = std::move(reply);
        if (const auto waiting = std::exchange(pending->waiting, {}))
            waiting.resume();
    });
    if (call)
        *call = std::move(sent);
    return ReplyAwaiter(std::move(pending));
}

} // namespace net
