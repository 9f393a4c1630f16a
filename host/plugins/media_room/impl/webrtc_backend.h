#pragma once

#include "host/plugins/media_room/media_room_module.h"

#include <QObject>
#include <QSize>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace host::media {

class MediaSources;

// The webrtc plug-in's side of the module: lists the cameras, microphones and speakers, records which ones
// the media room uses, and gives previews of the own camera (or of the test pattern standing in for it)
// before any room is joined. Lives on the UI thread; capture and scaling run on its worker thread. (No
// signals or slots of its own: a QObject only as the target of queued calls.)
class WebRtcBackendImpl : public QObject, public MediaRoomBackend {
public:
    explicit WebRtcBackendImpl(EventEmitter emit);
    ~WebRtcBackendImpl() override;

    QCoro::Task<QVariant> call(QString method, QVariantMap arguments) override;
    void shutdown() override;

private:
    QVariant _devices() const;
    void _selectDevices(const QVariantMap& arguments);
    QVariant _openPreview(QSize size);
    void _closePreview(int id);
    void _onFrame(const QImage& frame); // worker thread

    EventEmitter _emit;
    QThread _worker;
    QObject* _workerContext = nullptr; // lives on _worker
    MediaSources* _sources = nullptr;  // lives on _worker
    int _nextPreview = 1;

    // Shared with the worker: the open previews and their sizes; whether a frame is on its way to the UI.
    struct Shared {
        std::mutex mutex;
        std::map<int, QSize> previews;
        std::atomic<bool> delivering{false};
    };
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace host::media
