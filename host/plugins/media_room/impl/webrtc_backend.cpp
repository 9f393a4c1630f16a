/*
 * Serves the preview and device calls by splitting work between the UI thread and one worker.
 * Requests arrive in call() on the UI thread; those touching _sources are posted to the worker's
 * event loop, which runs them in posting order. Frames go the other way: the worker scales each
 * accepted one for every open preview, then queues the images to the UI thread, which emits them
 * as events. The map of previews, guarded by a mutex, links both sides, and the video runs only
 * while it has entries.
 */
#include "webrtc_backend.h"

#include "engine/platform_exception.h"
#include "media_room_backend.h"
#include "media_sources.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QImage>
#include <QMediaDevices>
#include <QMetaObject>
#include <QVariantList>
#include <algorithm>

namespace host::media {
namespace {

const QString kEvent = QStringLiteral("event");
const QString kPreview = QStringLiteral("preview");
const QString kPreviewId = QStringLiteral("previewId");
const QString kImage = QStringLiteral("image");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kCamera = QStringLiteral("camera");
const QString kMicrophone = QStringLiteral("microphone");
const QString kSpeaker = QStringLiteral("speaker");

// The id goes out as UTF-8 text, which checkedId turns back into the same bytes for its
// comparison.
QVariantMap deviceEntry(const QByteArray& id, const QString& name, bool isDefault) {
    QVariantMap entry;
    entry.insert(QStringLiteral("id"), QString::fromUtf8(id));
    entry.insert(QStringLiteral("name"), name);
    entry.insert(QStringLiteral("isDefault"), isDefault);
    return entry;
}

QVariantList audioEntries(const QList<QAudioDevice>& devices) {
    QVariantList list;
    for (const QAudioDevice& device : devices)
        list << deviceEntry(device.id(), device.description(), device.isDefault());
    return list;
}

// The id of a device of the list, or none: "" chooses the default, an unknown id fails.
template <typename Device> QByteArray checkedId(const QList<Device>& devices, const QString& id, const QString& what) {
    const QByteArray bytes = id.toUtf8();
    if (bytes.isEmpty() ||
        std::any_of(devices.begin(), devices.end(), [&](const Device& device) { return device.id() == bytes; }))
        return bytes;
    throw engine::PlatformException(QStringLiteral("not-found"), QStringLiteral("No %1 has that id").arg(what));
}

// Missing or non-numeric values read as 0 and are raised to 1, so a request of 0 x 300 becomes 1 x
// 300; the upper bound is the same side limit that _onFrame puts on frames.
QSize previewSize(const QVariantMap& arguments) {
    const int side = MediaRoomBackendImpl::kMaxFrameSide;
    return QSize(std::clamp(arguments.value(kWidth).toInt(), 1, side),
                 std::clamp(arguments.value(kHeight).toInt(), 1, side));
}

} // namespace

WebRtcBackendImpl::WebRtcBackendImpl(EventEmitter emit)
    : _emit(std::move(emit)) {
    _worker.setObjectName(QStringLiteral("quorvane-preview"));
    _worker.start();
    _workerContext = new QObject;
    _workerContext->moveToThread(&_worker);
    // Blocking until the lambda has run means _sources is set before any later call uses it. Such
    // a wait would deadlock if made from the worker itself.
    QMetaObject::invokeMethod(
        _workerContext,
        [this] {
            _sources = new MediaSources(_workerContext);
            _sources->setVideoSink([this](const QImage& frame, qint64) { _onFrame(frame); });
        },
        Qt::BlockingQueuedConnection);
}

WebRtcBackendImpl::~WebRtcBackendImpl() {
    // Expires the weak pointer held by deliveries, which then emit nothing.
    _alive.reset();
    // The context is deleted on its own thread while the event loop still runs; only then is the
    // loop ended and the thread joined, as a running QThread must not be destroyed.
    QMetaObject::invokeMethod(
        _workerContext, [this] { delete _workerContext; }, Qt::BlockingQueuedConnection);
    _worker.quit();
    _worker.wait();
}

void WebRtcBackendImpl::shutdown() {
    {
        // Emptying the map first makes deliveries already queued skip their images. It also makes
        // the next openPreview count as the first, so it starts the video again.
        std::lock_guard lock(_shared->mutex);
        _shared->previews.clear();
    }
    QMetaObject::invokeMethod(
        _workerContext, [this] { _sources->stopVideo(); }, Qt::BlockingQueuedConnection);
}

QCoro::Task<QVariant> WebRtcBackendImpl::call(QString method, QVariantMap arguments) {
    if (method == QLatin1String("devices"))
        co_return _devices();
    if (method == QLatin1String("selectDevices")) {
        _selectDevices(arguments);
        co_return QVariant();
    }
    if (method == QLatin1String("openPreview"))
        co_return _openPreview(previewSize(arguments));
    if (method == QLatin1String("resizePreview")) {
        // Taken because the worker copies the map in _onFrame. An unknown id is ignored, and a new
        // size applies from the next frame scaled.
        std::lock_guard lock(_shared->mutex);
        const auto found = _shared->previews.find(arguments.value(kPreviewId).toInt());
        if (found != _shared->previews.end())
            found->second = previewSize(arguments);
        co_return QVariant();
    }
    if (method == QLatin1String("closePreview")) {
        _closePreview(arguments.value(kPreviewId).toInt());
        co_return QVariant();
    }
    throw engine::MissingPluginException(QStringLiteral("quorvane/webrtc"), method);
}

QVariant WebRtcBackendImpl::_devices() const {
    QVariantList cameras;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        cameras << deviceEntry(camera.id(), camera.description(), camera.isDefault());
    QVariantMap answer;
    answer.insert(QStringLiteral("cameras"), cameras);
    answer.insert(QStringLiteral("microphones"), audioEntries(QMediaDevices::audioInputs()));
    answer.insert(QStringLiteral("speakers"), audioEntries(QMediaDevices::audioOutputs()));
    return answer;
}

// A key that is absent keeps the current choice, while an empty id resets it: {camera: ""} returns
// the camera to the default and leaves microphone and speaker alone.
void WebRtcBackendImpl::_selectDevices(const QVariantMap& arguments) {
    // All ids are checked before any is taken: a bad one changes nothing.
    DeviceChoice choice = chosenDevices();
    if (arguments.contains(kCamera))
        choice.camera = checkedId(QMediaDevices::videoInputs(), arguments.value(kCamera).toString(), kCamera);
    if (arguments.contains(kMicrophone))
        choice.microphone =
            checkedId(QMediaDevices::audioInputs(), arguments.value(kMicrophone).toString(), kMicrophone);
    if (arguments.contains(kSpeaker))
        choice.speaker = checkedId(QMediaDevices::audioOutputs(), arguments.value(kSpeaker).toString(), kSpeaker);
    setChosenDevices(choice);
}

QVariant WebRtcBackendImpl::_openPreview(QSize size) {
    // Ids count up from 1 and are not reused, so a late close cannot hit a newer preview, and a
    // missing id, read as 0, matches none.
    const int id = _nextPreview++;
    bool first = false;
    {
        // The preview is entered before the video starts, so the first frame already finds it.
        std::lock_guard lock(_shared->mutex);
        first = _shared->previews.empty();
        _shared->previews[id] = size;
    }
    bool pattern = false;
    // The lambda writes to a local by reference, which is valid only because this call waits for
    // it.
    QMetaObject::invokeMethod(
        _workerContext,
        [this, first, &pattern] {
            pattern = _sources->videoIsPattern();
            if (first)
                _sources->startVideo();
        },
        Qt::BlockingQueuedConnection);
    QVariantMap answer;
    answer.insert(kPreviewId, id);
    answer.insert(QStringLiteral("pattern"), pattern);
    return answer;
}

void WebRtcBackendImpl::_closePreview(int id) {
    bool last = false;
    {
        std::lock_guard lock(_shared->mutex);
        // An id that is unknown or already closed ends here, without posting another stop.
        if (_shared->previews.erase(id) == 0)
            return;
        last = _shared->previews.empty();
    }
    // No wait is needed: an openPreview that follows queues its start behind this stop, so the
    // video ends up running.
    if (last)
        QMetaObject::invokeMethod(_workerContext, [this] { _sources->stopVideo(); });
}

void WebRtcBackendImpl::_onFrame(const QImage& frame) {
    if (frame.isNull() || frame.width() > MediaRoomBackendImpl::kMaxFrameSide ||
        frame.height() > MediaRoomBackendImpl::kMaxFrameSide)
        return;
    // While the UI has not taken the last frames, newer ones are skipped rather than queued up.
    if (_shared->delivering.exchange(true))
        return;
    std::map<int, QSize> previews;
    {
        // Copying under the lock keeps the slow scaling outside it, so the UI thread is not held
        // up.
        std::lock_guard lock(_shared->mutex);
        previews = _shared->previews;
    }
    std::map<int, QImage> images;
    for (const auto& [id, size] : previews)
        images.emplace(id, fitted(frame, size));
    std::weak_ptr<bool> alive = _alive;
    std::shared_ptr<Shared> shared = _shared;
    QMetaObject::invokeMethod(
        this,
        [this, alive, shared, images] {
            // Cleared before any return, or every later frame would be skipped.
            shared->delivering = false;
            if (alive.expired())
                return;
            for (const auto& [id, image] : images) {
                {
                    // Checked anew for each image, as handling one event may close another
                    // preview. The lock is released before _emit, so a call made from there can
                    // take it again.
                    std::lock_guard lock(shared->mutex);
                    if (!shared->previews.contains(id))
                        continue; // closed meanwhile
                }
                QVariantMap event;
                event.insert(kEvent, kPreview);
                event.insert(kPreviewId, id);
                event.insert(kImage, image);
                _emit(event);
            }
        },
        Qt::QueuedConnection);
}

} // namespace host::media

// C linkage keeps the symbol name unmangled, so it can be resolved by the text in
// kCreateWebRtcSymbol. The caller owns the returned object.
extern "C" Q_DECL_EXPORT host::media::MediaRoomBackend*
quorvane_webrtc_create(const QString&, host::media::EventEmitter emit, QString*) {
    return new host::media::WebRtcBackendImpl(std::move(emit));
}
