#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <functional>
#include <memory>

class QAudioSource;
class QCamera;
class QIODevice;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace host::media {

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
    void _onCameraFrame(const QVideoFrame& frame);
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
    QByteArray _microphoneBuffer;
};

} // namespace host::media
