#pragma once

#include "livekit_ffi.pb.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace host::media {

// LiveKit's client core, loaded from the npm package of the platform (@livekit/rtc-ffi-bindings-linux-x64-gnu,
// -win32-x64-msvc on Windows). One per process:
// the core keeps global state. Requests are answered at once; results of long operations and everything the
// room does arrive as events on the core's own threads.
class LiveKitLibrary {
public:
#if defined(_WIN32)
    static constexpr const char* kPackage = "@livekit/rtc-ffi-bindings-win32-x64-msvc";
    static constexpr const char* kLibraryFile = "rtc-node.win32-x64-msvc.node";
    // The Windows core finds the Node-API functions in the process only when Node registers it as an add-on,
    // which never happens here: its C interface needs no stand-in.
    static constexpr const char* kStubFile = nullptr;
#else
    static constexpr const char* kPackage = "@livekit/rtc-ffi-bindings-linux-x64-gnu";
    static constexpr const char* kLibraryFile = "rtc-node.linux-x64-gnu.node";
    static constexpr const char* kStubFile = "napi_stub.so";
#endif
    static constexpr const char* kVersion = "0.12.73";

    // Returns true when it takes the event's frame as its own (and gives the frame's buffer back itself).
    using EventHandler = std::function<bool(std::shared_ptr<livekit::proto::FfiEvent> event)>;

    // Loads the library from `dir` (holding the package's package.json, the library and, where needed, our
    // Node-API stub)
    // the first time; later calls return the same instance. Null with one clear reason when the library is
    // missing, of another version or cannot be opened.
    static LiveKitLibrary* load(const QString& dir, QString* error);

    // Handlers are called on the core's threads for every event and must not block. Several room clients may
    // share the core; each picks the events of its own handles. A video or audio frame that no handler takes
    // (its stream closed a moment ago, or never known) has its buffer given back here.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id);

    // A request answered synchronously. Throws std::runtime_error when the core refuses it.
    livekit::proto::FfiResponse request(const livekit::proto::FfiRequest& request);
    void dropHandle(uint64_t handle);

    uint64_t nextAsyncId();

private:
    using InitializeFn = void (*)(void (*)(const uint8_t*, size_t), bool, const char*, const char*);
    using RequestFn = uint64_t (*)(const uint8_t*, size_t, const uint8_t**, size_t*);
    using DropFn = bool (*)(uint64_t);

    static void _onEvent(const uint8_t* data, size_t length);

    RequestFn _request = nullptr;
    DropFn _drop = nullptr;
    std::mutex _handlerMutex;
    std::vector<std::pair<int, EventHandler>> _handlers;
    int _nextHandler = 1;
    std::atomic<uint64_t> _asyncIds{1};
};

} // namespace host::media
