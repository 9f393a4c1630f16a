#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// A caller's handle on one request under way: it follows the request's progress and can cancel it. Copies share
// the same request; a handle is meant for one call (give each call a handle of its own). Everything happens on
// the UI thread.
//
// A download that a newer one supersedes, with its progress shown:
//
//     Transfer download;
//     _download.cancel();     // the previous download, if any, ends now
//     _download = download;
//     download.onProgress([bar = QPointer(bar)](qint64 done, qint64 total) {
//         if (bar && total > 0)
//             bar->setValue(int(done * 100 / total));
//     });
//     try {
//         const QByteArray pdf = co_await api.getBytes(path, download);
//         // … check that this visit is still the current one, then use the bytes
//     } catch (const ApiException& e) {
//         if (e.kind() == ApiException::Kind::cancelled)
//             co_return; // superseded or left: nothing to show
//         throw;
//     }
//
// cancel() aborts the exchange at once: the call's coroutine fails with ApiException::Kind::cancelled, possibly
// before cancel() returns. A call given a handle that is already cancelled fails without sending anything; one
// that is waiting for a token renewal ends when the renewal does, without being sent again.
class Transfer {
public:
    // bytes so far, and the total (-1 while unknown)
    using Progress = std::function<void(qint64 done, qint64 total)>;

    Transfer();

    void cancel() const;
    bool isCancelled() const;
    // Replaces the progress callback. For a request with a body (an upload) it reports the body going out;
    // otherwise the answer coming in.
    void onProgress(Progress progress) const;

    // The transport's side.
    void report(qint64 done, qint64 total) const;
    // How to end the exchange under way; run at once when the handle is already cancelled.
    void setAbort(std::function<void()> abort) const;
    // The exchange has ended: the abort and the progress callback are dropped (so a callback may hold the handle
    // itself without keeping it alive for ever).
    void end() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
