/*
 * Loads LiveKit's core once per process, checks that it is the expected package, and carries
 * protobuf messages to and from its C interface. load() fills the global instance that _onEvent, a
 * plain C callback, needs to find its handlers. Requests go out through request(), while events
 * come in on the core's threads and pass through every handler; a frame nobody takes is released
 * at the end.
 */
#include "livekit_library.h"

#include "host/platform/native_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace host::media {
namespace {

// Set once by a load that succeeded; after a failed one it stays null, so the next call tries
// again.
LiveKitLibrary* gLibrary = nullptr;
std::mutex gLoadMutex;

// The path is made absolute because the Windows loader requires that when it searches beside the
// library.
std::filesystem::path pathIn(const QString& dir, const char* file) {
    return QFileInfo(QDir(dir).filePath(QString::fromLatin1(file))).filesystemAbsoluteFilePath();
}

// Returns an empty string when the package is right. A manifest that is not valid JSON yields an
// empty name and version, and is reported as "an unknown package (no version)".
QString packageProblem(const QString& dir) {
    const QString package = QString::fromLatin1(LiveKitLibrary::kPackage);
    const QString wanted = QString::fromLatin1(LiveKitLibrary::kVersion);
    QFile manifest(QDir(dir).filePath(QStringLiteral("package.json")));
    if (!QFile::exists(QDir(dir).filePath(QString::fromLatin1(LiveKitLibrary::kLibraryFile))) ||
        !manifest.open(QIODevice::ReadOnly))
        return QStringLiteral("The media library (npm package %1 %2) is missing from %3; run scripts/setup.sh and "
                              "rebuild")
            .arg(package, wanted, dir);
    const QJsonObject json = QJsonDocument::fromJson(manifest.readAll()).object();
    const QString name = json.value(QLatin1String("name")).toString();
    const QString version = json.value(QLatin1String("version")).toString();
    if (name != package || version != wanted)
        return QStringLiteral("The media library in %1 is %2 %3; this build needs npm package %4 %5")
            .arg(dir, name.isEmpty() ? QStringLiteral("an unknown package") : name,
                 version.isEmpty() ? QStringLiteral("(no version)") : version, package, wanted);
    return {};
}

} // namespace

// Once an instance exists, `dir` is ignored. `error` is written without a check, so it must point
// to a string.
LiveKitLibrary* LiveKitLibrary::load(const QString& dir, QString* error) {
    std::lock_guard lock(gLoadMutex);
    if (gLibrary)
        return gLibrary;
    if (const QString problem = packageProblem(dir); !problem.isEmpty()) {
        *error = problem;
        return nullptr;
    }
    std::string reason;
    // The Linux core is a Node add-on linked with BIND_NOW: the Node-API symbols it names must be defined first.
    if (kStubFile && !platform::openLibrary(pathIn(dir, kStubFile), platform::SymbolScope::shared, &reason)) {
        *error = QStringLiteral("The Node-API stand-in %1 cannot be loaded: %2")
                     .arg(QDir(dir).filePath(QString::fromLatin1(kStubFile)), QString::fromStdString(reason));
        return nullptr;
    }
    void* handle = platform::openLibrary(pathIn(dir, kLibraryFile), platform::SymbolScope::own, &reason);
    if (!handle) {
        *error = QStringLiteral("The media library (npm package %1 %2) cannot be loaded: %3")
                     .arg(QString::fromLatin1(kPackage), QString::fromLatin1(kVersion), QString::fromStdString(reason));
        return nullptr;
    }
    auto initialize = reinterpret_cast<InitializeFn>(platform::librarySymbol(handle, "livekit_ffi_initialize"));
    auto request = reinterpret_cast<RequestFn>(platform::librarySymbol(handle, "livekit_ffi_request"));
    auto drop = reinterpret_cast<DropFn>(platform::librarySymbol(handle, "livekit_ffi_drop_handle"));
    if (!initialize || !request || !drop) {
        *error = QStringLiteral("The media library (npm package %1) lacks its C interface; this build needs %2")
                     .arg(QString::fromLatin1(kPackage), QString::fromLatin1(kVersion));
        return nullptr;
    }
    auto* library = new LiveKitLibrary; // lives as long as the process, like the core's own state
    library->_request = request;
    library->_drop = drop;
    // Events may start during initialize, and _onEvent discards them while this pointer is null;
    // the function pointers are set earlier still, because releasing a frame needs them.
    gLibrary = library;
    initialize(&LiveKitLibrary::_onEvent, false, "quorvane", "0.1.0");
    return library;
}

int LiveKitLibrary::addEventHandler(EventHandler handler) {
    std::lock_guard lock(_handlerMutex);
    const int id = _nextHandler++;
    _handlers.emplace_back(id, std::move(handler));
    return id;
}

// Waits for an event being handled, so the handler is not running once this returns. Calling it
// from inside a handler would deadlock, as the mutex is already held there.
void LiveKitLibrary::removeEventHandler(int id) {
    std::lock_guard lock(_handlerMutex);
    std::erase_if(_handlers, [id](const auto& entry) { return entry.first == id; });
}

void LiveKitLibrary::_onEvent(const uint8_t* data, size_t length) {
    LiveKitLibrary* self = gLibrary;
    if (!self)
        return;
    // The event is parsed into an object of its own, which handlers may keep after the core's
    // buffer is gone.
    auto event = std::make_shared<livekit::proto::FfiEvent>();
    if (!event->ParseFromArray(data, static_cast<int>(length)))
        return;
    // Handlers run under the lock so that none is called after it was removed.
    std::lock_guard lock(self->_handlerMutex);
    bool taken = false;
    // The handler stands left of the ||, so it is called even when an earlier one took the event.
    for (const auto& [id, handler] : self->_handlers)
        taken = handler(event) || taken;
    if (taken)
        return;
    if (event->has_video_stream_event() && event->video_stream_event().has_frame_received())
        self->dropHandle(event->video_stream_event().frame_received().buffer().handle().id());
    else if (event->has_audio_stream_event() && event->audio_stream_event().has_frame_received())
        self->dropHandle(event->audio_stream_event().frame_received().frame().handle().id());
}

livekit::proto::FfiResponse LiveKitLibrary::request(const livekit::proto::FfiRequest& request) {
    const std::string bytes = request.SerializeAsString();
    const uint8_t* answer = nullptr;
    size_t answerLength = 0;
    const uint64_t handle =
        _request(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &answer, &answerLength);
    if (handle == 0)
        throw std::runtime_error("the media library refused a request");
    livekit::proto::FfiResponse response;
    // The answer's bytes belong to the handle: they are parsed before it is dropped, and it is
    // dropped before a parse failure throws.
    const bool parsed = response.ParseFromArray(answer, static_cast<int>(answerLength));
    _drop(handle);
    if (!parsed)
        throw std::runtime_error("the media library answered with an unreadable message");
    return response;
}

void LiveKitLibrary::dropHandle(uint64_t handle) {
    // Zero stands for "no handle", so callers may pass fields that were never filled.
    if (handle != 0)
        _drop(handle);
}

// One counter serves all clients of the core, so an id in a callback identifies a single request
// among them.
uint64_t LiveKitLibrary::nextAsyncId() {
    return _asyncIds.fetch_add(1);
}

} // namespace host::media
