#include "media_sources.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCamera>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcMediaSources, "quorvane.media")

namespace host::media {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kSamplesPer10Ms = kSampleRate / 100;
constexpr int kBytesPer10Ms = kSamplesPer10Ms * 2;

bool patternForced() {
    return qEnvironmentVariableIntValue("QUORVANE_MEDIA_PATTERN") == 1;
}

} // namespace

MediaSources::MediaSources(QObject* parent)
    : QObject(parent) {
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
    painter.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 60));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 60, 220));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(235, 235, 235));
    const int band = qMax(2, h / 8);
    painter.fillRect(0, 0, w, band, QColor(20, 20, 20));
    const int bar = qMax(4, w / 16);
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
    _useCamera = !QMediaDevices::videoInputs().isEmpty();
    _useMicrophone = !QMediaDevices::defaultAudioInput().isNull();
    if (!_useCamera)
        qCInfo(lcMediaSources) << "no camera found: a moving test pattern stands in";
    if (!_useMicrophone)
        qCInfo(lcMediaSources) << "no microphone found: silence stands in";
}

void MediaSources::startVideo() {
    _chooseSources();
    if (_useCamera) {
        if (!_camera) {
            _camera = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
            _session = std::make_unique<QMediaCaptureSession>();
            _cameraSink = std::make_unique<QVideoSink>();
            _session->setCamera(_camera.get());
            _session->setVideoSink(_cameraSink.get());
            // Frames are converted where they arrive, never on the UI thread.
            connect(_cameraSink.get(), &QVideoSink::videoFrameChanged, this, &MediaSources::_onCameraFrame,
                    Qt::DirectConnection);
        }
        _camera->start();
        return;
    }
    _startedMs = QDateTime::currentMSecsSinceEpoch();
    _patternTimer.start(1000 / patternFps());
}

void MediaSources::stopVideo() {
    _patternTimer.stop();
    if (_camera)
        _camera->stop();
}

void MediaSources::_onCameraFrame(const QVideoFrame& frame) {
    if (!_videoSink || !frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    _videoSink(image.convertToFormat(QImage::Format_RGBA8888), frame.startTime());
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
        if (!_microphone) {
            QAudioFormat format;
            format.setSampleRate(kSampleRate);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            _microphone = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), format);
        }
        _microphoneDevice = _microphone->start();
        if (_microphoneDevice) {
            connect(_microphoneDevice, &QIODevice::readyRead, this, &MediaSources::_pushAudio);
            return;
        }
        qCWarning(lcMediaSources) << "the microphone cannot be opened: silence stands in";
        _useMicrophone = false;
    }
    _silenceTimer.start(10);
}

void MediaSources::stopAudio() {
    _silenceTimer.stop();
    if (_microphone)
        _microphone->stop();
    _microphoneDevice = nullptr;
    _microphoneBuffer.clear();
}

void MediaSources::_pushAudio() {
    if (!_audioSink)
        return;
    if (!_microphoneDevice) {
        _audioSink(QByteArray(kBytesPer10Ms, '\0'));
        return;
    }
    _microphoneBuffer += _microphoneDevice->readAll();
    while (_microphoneBuffer.size() >= kBytesPer10Ms) {
        _audioSink(_microphoneBuffer.left(kBytesPer10Ms));
        _microphoneBuffer.remove(0, kBytesPer10Ms);
    }
}

} // namespace host::media
