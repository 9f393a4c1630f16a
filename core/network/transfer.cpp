#include "core/network/transfer.h"

#include <utility>

struct Transfer::State {
    bool cancelled = false;
    Progress progress;
    std::function<void()> abort;
};

Transfer::Transfer()
    : _state(std::make_shared<State>()) {}

void Transfer::cancel() const {
    if (_state->cancelled)
        return;
    _state->cancelled = true;
    // The abort may resume the request's coroutine, which may drop the last other copy of this handle.
    const std::shared_ptr<State> keep = _state;
    const Progress progress = std::exchange(keep->progress, {});
    if (auto abort = std::exchange(keep->abort, {}))
        abort();
}

bool Transfer::isCancelled() const {
    return _state->cancelled;
}

void Transfer::onProgress(Progress progress) const {
    _state->progress = std::move(progress);
}

void Transfer::report(qint64 done, qint64 total) const {
    if (_state->progress && !_state->cancelled) {
        // The callback may replace itself or cancel.
        const Progress progress = _state->progress;
        progress(done, total);
    }
}

void Transfer::setAbort(std::function<void()> abort) const {
    if (_state->cancelled) {
        abort();
        return;
    }
    _state->abort = std::move(abort);
}

void Transfer::end() const {
    _state->abort = {};
    _state->progress = {};
}
