/*
 * Captures the own camera and microphone for sending, and plays the audio received from other
 * participants. Captured pictures reach the video callback as RGBA images and sound reaches the
 * audio callback in fixed 10 ms blocks, with a timer-driven pattern or silence taking the same
 * route when there is no device. Camera frames arrive on another thread and cross to the owner's
 * thread through one mutex-guarded slot, while the timers call their handlers directly. Device
 * choices sit in a process-wide record that is consulted when a capture or an output is opened.
 * Playback opens one output per identity on its first block and keeps it until that identity is
 * stopped.
 */
#include "media_sources.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(lcMediaSources, "quorvane.media")

namespace host::media {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kSamplesPer10Ms = kSampleRate / 100;
// 480 samples of two bytes each make 960 bytes, the unit in which audio is both captured and
// queued for playback.
constexpr int kBytesPer10Ms = kSamplesPer10Ms * 2;

bool patternForced() {
    return qEnvironmentVariableIntValue("QUORVANE_MEDIA_PATTERN") == 1;
}

QAudioFormat pcmFormat() {
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// Guards the choice below. Readers get a copy made under the lock, so a later change cannot alter
// the ids while they are being compared.
std::mutex choiceMutex;
DeviceChoice choice;

// An id that matches no present device ends at the fallback just as an empty one does, so an
// unplugged device does not block a start.
template <typename Device> Device pick(const QList<Device>& devices, const QByteArray& id, const Device& fallback) {
    if (!id.isEmpty())
        for (const Device& device : devices)
            if (device.id() == id)
                return device;
    return fallback;
}

} // namespace

QImage fitted(const QImage& frame, QSize size) {
    // Both sides keep the frame's proportions, so the bound limits them together: 1280x720 asked
    // for at 320x320 gives 320x180, while 640x480 asked for at 1280x960 stays 640x480.
    const QSize target = frame.size().scaled(size, Qt::KeepAspectRatio).boundedTo(frame.size());
    if (target.isEmpty())
        return {};
    if (target == frame.size())
        return frame;
    return frame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

DeviceChoice chosenDevices() {
    std::lock_guard lock(choiceMutex);
    return choice;
}

void setChosenDevices(const DeviceChoice& chosen) {
    std::lock_guard lock(choiceMutex);
    choice = chosen;
}

QCameraDevice cameraDevice() {
    return pick(QMediaDevices::videoInputs(), chosenDevices().camera, QMediaDevices::defaultVideoInput());
}

QAudioDevice microphoneDevice() {
    return pick(QMediaDevices::audioInputs(), chosenDevices().microphone, QMediaDevices::defaultAudioInput());
}

QAudioDevice speakerDevice() {
    return pick(QMediaDevices::audioOutputs(), chosenDevices().speaker, QMediaDevices::defaultAudioOutput());
}

MediaSources::MediaSources(QObject* parent)
    : QObject(parent) {
    // Coarse timers may drift by several percent, too much for steady frames and 10 ms audio
    // blocks.
    _patternTimer.setTimerType(Qt::PreciseTimer);
    connect(&_patternTimer, &QTimer::timeout, this, &MediaSources::_pushPattern);
    _silenceTimer.setTimerType(Qt::PreciseTimer);
    connect(&_silenceTimer, &QTimer::timeout, this, &MediaSources::_pushAudio);
}

MediaSources::~MediaSources() {
    stopVideo();
    stopAudio();
}

QSize MediaSources::patternSize() {
    const QByteArray value = qgetenv("QUORVANE_MEDIA_PATTERN_SIZE");
    const QList<QByteArray> parts = value.split('x');
    if (parts.size() == 2) {
        const int w = parts[0].toInt();
        const int h = parts[1].toInt();
        // Text that is not a number parses as 0 and fails the lower bound. Clearing the lowest bit
        // rounds down to even sides, so 641x361 becomes 640x360.
        if (w >= 16 && h >= 16 && w <= 1920 && h <= 1080)
            return QSize(w & ~1, h & ~1);
    }
    return QSize(640, 480);
}

int MediaSources::patternFps() {
    const int fps = qEnvironmentVariableIntValue("QUORVANE_MEDIA_PATTERN_FPS");
    return fps >= 1 && fps <= 60 ? fps : 30;
}

QImage MediaSources::patternFrame(QSize size, int frameNumber) {
    QImage image(size, QImage::Format_RGBA8888);
    const int w = size.width();
    const int h = size.height();
    QPainter painter(&image);
    // Widths and heights are taken as remainders, so the quadrants cover odd sizes without a gap.
    painter.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 60));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 60, 220));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(235, 235, 235));
    const int band = qMax(2, h / 8);
    painter.fillRect(0, 0, w, band, QColor(20, 20, 20));
    const int bar = qMax(4, w / 16);
    // The bar enters from beyond the left edge and leaves at the right. At width 640 it is 40
    // wide: frame 0 puts it at -40, frame 10 at 0, and after 170 frames it starts over.
    painter.fillRect((frameNumber * 4) % (w + bar) - bar, 0, bar, band, Qt::white);
    return image;
}

void MediaSources::_chooseSources() {
    if (_chosen)
        return;
    _chosen = true;
    if (patternForced()) {
        qCInfo(lcMediaSources) << "QUORVANE_MEDIA_PATTERN=1: a moving test pattern and silence stand in for the "
                                  "camera and the microphone";
        return;
    }
    _useCamera = !cameraDevice().isNull();
    _useMicrophone = !microphoneDevice().isNull();
    if (!_useCamera)
        qCInfo(lcMediaSources) << "no camera found: a moving test pattern stands in";
    if (!_useMicrophone)
        qCInfo(lcMediaSources) << "no microphone found: silence stands in";
}

bool MediaSources::videoIsPattern() {
    _chooseSources();
    return !_useCamera;
}

// The camera is kept across stop and start and rebuilt only when the selected device differs, so a
// new choice takes effect at the next start.
void MediaSources::startVideo() {
    _chooseSources();
    if (_useCamera) {
        const QCameraDevice device = cameraDevice();
        if (_camera && _camera->cameraDevice() != device) {
            // Another camera was chosen: the session goes before what it holds.
            _session.reset();
            _cameraSink.reset();
            _camera.reset();
        }
        if (!_camera) {
            _camera = std::make_unique<QCamera>(device);
            _session = std::make_unique<QMediaCaptureSession>();
            _cameraSink = std::make_unique<QVideoSink>();
            _session->setCamera(_camera.get());
            _session->setVideoSink(_cameraSink.get());
            // Frames are converted where they arrive, then sent from the worker, never the UI thread.
            connect(_cameraSink.get(), &QVideoSink::videoFrameChanged, this, &MediaSources::_onCameraFrame,
                    Qt::DirectConnection);
        }
        _camera->start();
        return;
    }
    _startedMs = QDateTime::currentMSecsSinceEpoch();
    // Whole milliseconds: 30 frames per second gives an interval of 33 ms.
    _patternTimer.start(1000 / patternFps());
}

void MediaSources::stopVideo() {
    _patternTimer.stop();
    if (_camera)
        _camera->stop();
    // Emptying the slot makes a send that is already queued find a null image and deliver nothing.
    std::lock_guard lock(_cameraMutex);
    _pendingCameraFrame = QImage();
}

void MediaSources::_onCameraFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    // Converted before the lock is taken, so the worker never waits for the pixel work.
    image.convertTo(QImage::Format_RGBA8888);
    {
        std::lock_guard lock(_cameraMutex);
        _pendingCameraFrame = std::move(image);
        _pendingCameraTimeUs = frame.startTime();
        // A frame the worker has not taken yet is replaced: a busy worker sends the newest, never a backlog.
        if (std::exchange(_cameraSendQueued, true))
            return;
    }
    QMetaObject::invokeMethod(this, &MediaSources::_sendCameraFrame, Qt::QueuedConnection);
}

void MediaSources::_sendCameraFrame() {
    QImage image;
    qint64 timestampUs = 0;
    {
        std::lock_guard lock(_cameraMutex);
        // Cleared under the same lock that takes the image: a frame stored afterwards queues a new
        // send instead of waiting for one that has already run.
        _cameraSendQueued = false;
        image = std::move(_pendingCameraFrame);
        _pendingCameraFrame = QImage();
        timestampUs = _pendingCameraTimeUs;
    }
    // Called with the lock released, so a slow callback does not hold up the camera's thread.
    if (_videoSink && !image.isNull())
        _videoSink(image, timestampUs);
}

void MediaSources::_pushPattern() {
    if (!_videoSink)
        return;
    const qint64 elapsedUs = (QDateTime::currentMSecsSinceEpoch() - _startedMs) * 1000;
    _videoSink(patternFrame(patternSize(), _frameNumber++), elapsedUs);
}

void MediaSources::startAudio() {
    _chooseSources();
    if (_useMicrophone) {
        const QAudioDevice device = microphoneDevice();
        if (_microphone && _microphoneDeviceId != device.id())
            _microphone.reset();
        if (!_microphone) {
            _microphone = std::make_unique<QAudioSource>(device, pcmFormat());
            _microphoneDeviceId = device.id();
        }
        _microphoneDevice = _microphone->start();
        if (_microphoneDevice) {
            connect(_microphoneDevice, &QIODevice::readyRead, this, &MediaSources::_pushAudio);
            return;
        }
        qCWarning(lcMediaSources) << "the microphone cannot be opened: silence stands in";
        // Later starts go straight to silence, since the choice of source is not made again.
        _useMicrophone = false;
    }
    _silenceTimer.start(10);
}

void MediaSources::stopAudio() {
    _silenceTimer.stop();
    if (_microphone)
        _microphone->stop();
    // The device belongs to the audio source, so it is only forgotten here. Clearing the buffer
    // keeps the tail of this recording out of the next one's first block.
    _microphoneDevice = nullptr;
    _microphoneBuffer.clear();
}

// Serves both the silence timer and the microphone's readyRead; a null device means silence.
void MediaSources::_pushAudio() {
    if (!_audioSink)
        return;
    if (!_microphoneDevice) {
        _audioSink(QByteArray(kBytesPer10Ms, '\0'));
        return;
    }
    _microphoneBuffer += _microphoneDevice->readAll();
    // The microphone delivers chunks of any length. With 2500 bytes buffered, two blocks of 960 go
    // out and 580 bytes wait for the next read.
    while (_microphoneBuffer.size() >= kBytesPer10Ms) {
        _audioSink(_microphoneBuffer.left(kBytesPer10Ms));
        _microphoneBuffer.remove(0, kBytesPer10Ms);
    }
}

// ---------------------------------------------------------------------------------------------------------------

AudioOut::AudioOut(QObject* parent)
    : QObject(parent) {}

AudioOut::~AudioOut() {
    stopAll();
}

// Finds or opens the output of an identity, null when there is none. The pointer stays valid until
// that entry is erased, because a map does not move its elements.
AudioOut::Output* AudioOut::_output(const QString& identity) {
    const auto found = _outputs.find(identity);
    if (found != _outputs.end())
        return &found->second;
    if (_noDevice || _failed.count(identity))
        return nullptr;
    const QAudioDevice device = speakerDevice();
    if (device.isNull()) {
        _noDevice = true;
        if (!std::exchange(_announced, true))
            qCInfo(lcMediaSources) << "no audio output found: the other participants are not heard";
        return nullptr;
    }
    Output output;
    output.sink = std::make_unique<QAudioSink>(device, pcmFormat());
    // 960 bytes times 20 blocks is 19200 bytes, or 200 ms. It has to be set before the start to
    // take effect.
    output.sink->setBufferSize(kBytesPer10Ms * (kMaxQueuedMs / 10));
    output.device = output.sink->start();
    if (!output.device) {
        qCWarning(lcMediaSources) << "the audio output cannot be opened for" << identity;
        _failed.insert(identity);
        return nullptr;
    }
    return &_outputs.emplace(identity, std::move(output)).first->second;
}

bool AudioOut::play(const QString& identity, const QByteArray& pcm) {
    Output* output = _output(identity);
    if (!output)
        return false;
    // A device that does not keep up loses frames rather than building up delay.
    if (output->sink->bytesFree() < pcm.size())
        return false;
    return output->device->write(pcm) == pcm.size();
}

// Also forgets an earlier failure, so the identity's next block tries to open an output again.
void AudioOut::stop(const QString& identity) {
    _failed.erase(identity);
    const auto found = _outputs.find(identity);
    if (found == _outputs.end())
        return;
    found->second.sink->stop();
    _outputs.erase(found);
}

// Besides closing the outputs, this allows a new search for a device; the log message about a
// missing one is still not repeated.
void AudioOut::stopAll() {
    for (auto& [identity, output] : _outputs)
        output.sink->stop();
    _outputs.clear();
    _failed.clear();
    _noDevice = false;
}

} // namespace host::media
