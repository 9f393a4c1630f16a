// One side of the media benchmark (run.sh), through the application's own media service and plug-in:
//   bench_media publish URL TOKEN            joins and publishes the camera (the pattern) until killed
//   bench_media receive URL TOKEN UID SECS   joins, shows participant UID's video at 640x480 and prints one
//                                            JSON line: join-to-first-frame time, then the CPU time and the
//                                            frames shown over SECS seconds after the first frame
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/services/agora_rtc_service_impl.h"
#include "host/plugins/media_room/media_room_plugin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int fail(const char* what) {
    std::fprintf(stderr, "bench_media: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool publish = args.size() == 4 && args[1] == QLatin1String("publish");
    const bool receive = args.size() == 6 && args[1] == QLatin1String("receive");
    if (!publish && !receive)
        return fail("usage: bench_media publish URL TOKEN | receive URL TOKEN UID SECONDS");

    engine::Engine engine{engine::Engine::Project{}};
    host::registerMediaRoomPlugin(engine.registrarFor(engine::channels::plugins::mediaRoom));
    AgoraRtcServiceImpl rtc(engine.methodChannel(engine::channels::mediaRoom),
                            engine.eventChannel(engine::channels::mediaRoomEvents));
    int status = 0;
    QElapsedTimer sinceJoin;
    std::shared_ptr<RtcVideoView> view;
    const int uid = receive ? args[4].toInt() : 0;
    const int seconds = receive ? args[5].toInt() : 0;
    double firstFrameMs = -1;
    double cpuAtFirst = 0;
    int frames = 0;
    const QString statsMethod = QStringLiteral("stats"); // not spelled inside the coroutine (g++ 12)

    auto run = [&]() -> QCoro::Task<> {
        try {
            // Load the module and the client core first, as the Node client does when it is required: the
            // time counts from asking to join.
            co_await engine.methodChannel(engine::channels::mediaRoom).invoke(statsMethod, QVariant());
            co_await rtc.initialize(args[2]);
            sinceJoin.start();
            co_await rtc.joinChannel(args[3]);
            if (publish)
                co_await rtc.setLocalVideoEnabled(true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_media: joining failed: %s\n", e.what());
            status = 1;
            app.quit();
        }
    };
    if (receive) {
        QObject::connect(&rtc, &RtcService::remoteUids, &app, [&](const QList<int>& uids) {
            if (view || !uids.contains(uid))
                return;
            view = rtc.remoteView(uid);
            view->setTargetSize(QSize(640, 480));
            QObject::connect(view.get(), &RtcVideoView::frameChanged, &app, [&] {
                if (!view->hasVideo())
                    return;
                if (firstFrameMs < 0) {
                    firstFrameMs = double(sinceJoin.nsecsElapsed()) / 1e6;
                    cpuAtFirst = cpuMs();
                    QTimer::singleShot(seconds * 1000, &app, [&] {
                        std::printf("{\"client\":\"quorvane\",\"firstFrameMs\":%.1f,\"cpuMs\":%.1f,\"seconds\":%d,"
                                    "\"frames\":%d,\"width\":%d,\"height\":%d}\n",
                                    firstFrameMs, cpuMs() - cpuAtFirst, seconds, frames, view->frame().width(),
                                    view->frame().height());
                        std::fflush(stdout);
                        app.quit();
                    });
                    return;
                }
                ++frames;
            });
        });
        QTimer::singleShot(30000, &app, [&] {
            if (firstFrameMs < 0) {
                std::fprintf(stderr, "bench_media: no frame within 30 s\n");
                status = 1;
                app.quit();
            }
        });
    }
    QTimer::singleShot(0, &app, [&] { (void)run(); });
    app.exec();
    view.reset();
    engine.shutdown();
    return status;
}
