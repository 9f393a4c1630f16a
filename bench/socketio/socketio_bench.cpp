// Our Socket.IO client against a local socket.io server: event throughput and acknowledgement round trips.
// Prints one JSON line; bench/socketio/run.sh compares it with the official Node client's.
//
//   socketio_bench URL EVENTS ACKS
#include "core/network/socketio/client.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Applies to each acknowledgement separately, not to the run as a whole.
constexpr auto kAckTimeout = 10s;
// The warm-up goes through the same functions as the measurement, but its times are thrown away.
constexpr int kWarmUpEvents = 1000;
constexpr int kWarmUpAcks = 100;

// A finished whiteboard stroke, as the teacher sends them.
QJsonArray strokePayload() {
    // Eight points from (10.5, 20.25) to (17.5, 27.25). The fractions keep number formatting and
    // parsing part of the work.
    QJsonArray points;
    for (int i = 0; i < 8; ++i)
        points.append(QJsonArray{10.5 + i, 20.25 + i});
    const QJsonObject stroke{{QStringLiteral("points"), points},
                             {QStringLiteral("color"), QStringLiteral("black")},
                             {QStringLiteral("width"), 3}};
    return QJsonArray{QJsonObject{{QStringLiteral("sessionId"), QStringLiteral("bench")},
                                  {QStringLiteral("strokes"), QJsonArray{stroke}}}};
}

// A run that breaks off may have filled some of these already, so the numbers count only when ok
// is true.
struct Figures {
    double eventsPerSecond = 0;
    double ackMedianMs = 0;
    double ackP99Ms = 0;
    bool ok = false;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = size_t(std::min<double>(values.size() - 1, std::ceil(p * values.size()) - 1));
    return values[index];
}

// Emits the events without waiting between them, then asks for one acknowledged flush. Its answer
// must report exactly `count` events, so a lost event fails the run. Warm-up and measurement are
// each compared with their own count, so the server has to count afresh after every flush.
QCoro::Task<bool> sendEvents(socketio::Client* client, int count) {
    const QJsonArray payload = strokePayload();
    for (int i = 0; i < count; ++i)
        client->emitEvent(QStringLiteral("bench:event"), payload);
    QString flush = QStringLiteral("bench:flush");
    auto answer = client->emitWithAck(std::move(flush), {}, kAckTimeout);
    const socketio::AckResult result = co_await std::move(answer);
    // The arguments are looked at only once the status says Answered; a timeout has no count to
    // read.
    co_return result.status ==
        socketio::AckStatus::Answered&& result.args.first().toObject().value(QLatin1String("count")).toInt() == count;
}

// Sends one request at a time, the next only after the answer, so the times are pure latency
// without queueing. An empty list means failure, and therefore asking for zero round trips also
// fails the run.
QCoro::Task<std::vector<double>> roundTrips(socketio::Client* client, int count) {
    std::vector<double> times;
    times.reserve(size_t(count));
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        QString echo = QStringLiteral("bench:echo");
        auto answer = client->emitWithAck(std::move(echo), QJsonArray{i}, kAckTimeout);
        const socketio::AckResult result = co_await std::move(answer);
        if (result.status != socketio::AckStatus::Answered)
            co_return {};
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    co_return times;
}

// The client lives in this coroutine's frame and the helpers hold a plain pointer to it, so each
// helper has to be awaited before this returns.
QCoro::Task<Figures> run(QUrl url, int events, int acks) {
    Figures figures;
    socketio::Client client(url);
    // Starts listening before open(), so the signal cannot slip by. The wait also ends after ten
    // seconds without it, hence the isConnected() check.
    auto connecting = qCoro(&client, &socketio::Client::connected, 10s);
    client.open();
    co_await std::move(connecting);
    if (!client.isConnected())
        co_return figures;

    // Tasks are made before they are awaited: GCC 12 mishandles temporaries inside co_await expressions.
    auto warmEvents = sendEvents(&client, kWarmUpEvents);
    if (!co_await std::move(warmEvents))
        co_return figures;
    auto warmAcks = roundTrips(&client, kWarmUpAcks);
    if ((co_await std::move(warmAcks)).empty())
        co_return figures;

    // The time includes the flush's answer, so it covers the server receiving the events and not
    // just the client queueing them: 20,000 events in 2 s give 10,000 per second.
    QElapsedTimer clock;
    clock.start();
    auto measuredEvents = sendEvents(&client, events);
    if (!co_await std::move(measuredEvents))
        co_return figures;
    figures.eventsPerSecond = events / (double(clock.nsecsElapsed()) / 1e9);

    auto measuredAcks = roundTrips(&client, acks);
    const std::vector<double> times = co_await std::move(measuredAcks);
    if (times.empty())
        co_return figures;
    figures.ackMedianMs = percentile(times, 0.5);
    figures.ackP99Ms = percentile(times, 0.99);
    figures.ok = true;
    client.close();
    co_return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: socketio_bench URL EVENTS ACKS\n");
        return 2;
    }
    // Runs the event loop until the coroutine has finished. An argument that is no number becomes
    // 0.
    const Figures figures = QCoro::waitFor(run(QUrl(args[1]), args[2].toInt(), args[3].toInt()));
    if (!figures.ok) {
        std::fprintf(stderr, "socketio_bench: the run failed\n");
        return 1;
    }
    const QJsonObject result{{QStringLiteral("client"), QStringLiteral("quorvane")},
                             {QStringLiteral("eventsPerSecond"), figures.eventsPerSecond},
                             {QStringLiteral("ackMedianMs"), figures.ackMedianMs},
                             {QStringLiteral("ackP99Ms"), figures.ackP99Ms}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
