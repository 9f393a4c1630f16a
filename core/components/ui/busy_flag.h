#pragma once

#include <functional>
#include <utility>

namespace pagetask::detail {
struct BusyAccess;
}

// A page's "working" state, for pages that allow one piece of work at a time (a send button, a start button).
// The startTask overload that takes it sets it when the work starts and clears it when the work ends, however it
// ends: success, failure, or `done` throwing. `changed` runs on both edges, so the page can redraw its buttons.
// The flag is a member of the page it guards: once the page is gone nothing touches it.
class BusyFlag {
public:
    BusyFlag() = default;
    explicit BusyFlag(std::function<void(bool busy)> changed)
        : _changed(std::move(changed)) {}
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    bool isBusy() const { return _busy; }
    explicit operator bool() const { return _busy; }
    void setChanged(std::function<void(bool busy)> changed) { _changed = std::move(changed); }

private:
    friend struct pagetask::detail::BusyAccess;

    void _set(bool busy) {
        if (_busy == busy)
            return;
        _busy = busy;
        if (_changed)
            _changed(busy);
    }

    bool _busy = false;
    std::function<void(bool)> _changed;
};
