#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class QAudioDevice;
class QAudioSink;
class QAudioSource;
class QCamera;
class QCameraDevice;
class QIODevice;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace host::media {

// A frame fitted inside `size` without cropping; never scaled up past its own size. Null for an empty size.
QImage fitted(const QImage& frame, QSize size);

// The devices chosen through the webrtc plug-in, by their Qt Multimedia ids; an empty id is the system's
// default. One choice for the whole process, read whenever a capture or playback starts.
struct DeviceChoice {
    QByteArray camera;
    QByteArray microphone;
    QByteArray speaker;
};
DeviceChoice chosenDevices();
void setChosenDevices(const DeviceChoice& choice);
// The chosen device, or the default one when none is chosen or the chosen one is gone; null when there is none.
QCameraDevice cameraDevice();
QAudioDevice microphoneDevice();
QAudioDevice speakerDevice();

// What the own camera and microphone send. Where the machine has no camera or no audio input (CI, a server)
// a moving test pattern and silence stand in, chosen on first use and announced once in the log;
// QUORVANE_MEDIA_PATTERN=1 forces both for demos. Everything here runs on the media worker thread.
class MediaSources : public QObject {
    Q_OBJECT

public:
    using VideoSink = std::function<void(const QImage& rgba, qint64 timestampUs)>;
    using AudioSink = std::function<void(const QByteArray& pcm16mono48k)>; // 10 ms, 480 samples

    explicit MediaSources(QObject* parent = nullptr);
    ~MediaSources() override;

    void setVideoSink(VideoSink sink) { _videoSink = std::move(sink); }
    void setAudioSink(AudioSink sink) { _audioSink = std::move(sink); }
    // True when the test pattern stands in for the camera (decided on first use).
    bool videoIsPattern();
    void startVideo();
    void stopVideo();
    void startAudio();
    void stopAudio();

    // The test pattern: four solid quadrants (red, green, blue, white, reading order) and a moving white bar
    // along the top eighth. Used by the tests to recognise the picture after coding.
    static QImage patternFrame(QSize size, int frameNumber);
    static QSize patternSize();
    static int patternFps();

private:
    void _chooseSources();
    // On Qt Multimedia's thread: converts the frame and hands it to the worker, newest first.
    void _onCameraFrame(const QVideoFrame& frame);
    void _sendCameraFrame();
    void _pushPattern();
    void _pushAudio();

    VideoSink _videoSink;
    AudioSink _audioSink;
    bool _chosen = false;
    bool _useCamera = false;
    bool _useMicrophone = false;
    QTimer _patternTimer;
    QTimer _silenceTimer;
    int _frameNumber = 0;
    qint64 _startedMs = 0;
    std::unique_ptr<QCamera> _camera;
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QVideoSink> _cameraSink;
    std::unique_ptr<QAudioSource> _microphone;
    QIODevice* _microphoneDevice = nullptr;
    QByteArray _microphoneDeviceId;
    QByteArray _microphoneBuffer;
    // The newest camera frame not yet sent, shared with Qt Multimedia's thread.
    std::mutex _cameraMutex;
    QImage _pendingCameraFrame;
    qint64 _pendingCameraTimeUs = 0;
    bool _cameraSendQueued = false;
};

// The other participants' audio, played through the default (or chosen) output device: one QAudioSink per
// remote participant, fed 10 ms frames of 16-bit mono at 48 kHz; the sound system mixes them. Without an
// output device the frames are counted and dropped, announced once in the log. Lives on the media worker
// thread.
class AudioOut : public QObject {
    Q_OBJECT

public:
    // At most this much audio waits in a participant's sink; a frame that does not fit is dropped, so that a
    // stalled device never builds up delay.
    static constexpr int kMaxQueuedMs = 200;

    explicit AudioOut(QObject* parent = nullptr);
    ~AudioOut() override;

    // False when the frame was not played (no device, or the device is behind).
    bool play(const QString& identity, const QByteArray& pcm16mono48k);
    void stop(const QString& identity);
    void stopAll();

private:
    struct Output {
        std::unique_ptr<QAudioSink> sink;
        QIODevice* device = nullptr;
    };
    Output* _output(const QString& identity);

    std::map<QString, Output> _outputs;
    // Participants whose output could not be opened: not tried again for every frame, only after stop().
    std::set<QString> _failed;
    bool _announced = false;
    bool _noDevice = false; // looked for one in this room and found none
};

} // namespace host::media
