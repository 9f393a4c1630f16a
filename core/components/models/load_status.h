#pragma once

#include <QString>

// Where a list (or any loaded block of a page) stands: nothing asked yet, on its way, there, or failed.
enum class LoadState { idle, loading, loaded, failed };

// What a page needs to draw the state of a loaded block: a spinner while the first answer is on its way, the
// failure with a way to try again, a note when the answer was empty, or the content. The flags are independent
// (a reload may run while earlier rows are shown; a later page may fail under rows already there).
struct LoadStatus {
    // A request is on its way.
    bool loading = false;
    // An answer has arrived since the block was last emptied.
    bool loaded = false;
    // The display text of the latest request's failure; empty when it did not fail.
    QString error;
    // Nothing to show.
    bool empty = true;

    LoadState state() const {
        if (loading)
            return LoadState::loading;
        if (!error.isEmpty())
            return LoadState::failed;
        return loaded ? LoadState::loaded : LoadState::idle;
    }
    bool operator==(const LoadStatus&) const = default;
};
