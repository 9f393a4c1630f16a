#include "core/utils/timed_wait.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTimer>
#include <memory>

namespace {

// The first of the task and the timer to report decides the outcome.
class Race : public QObject {
    Q_OBJECT

public:
    void settle(TimedOutcome outcome) {
        if (settled)
            return;
        settled = true;
        result = outcome;
        Q_EMIT done();
    }

    bool settled = false;
    TimedOutcome result = TimedOutcome::timedOut;

Q_SIGNALS:
    void done();
};

// Detached: runs the task to its end even after the race was lost.
QCoro::Task<> runTask(QCoro::Task<> task, std::shared_ptr<Race> race) {
    TimedOutcome outcome = TimedOutcome::finished;
    try {
        co_await task;
    } catch (...) {
        outcome = TimedOutcome::failed;
    }
    race->settle(outcome);
}

} // namespace

QCoro::Task<TimedOutcome> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto race = std::make_shared<Race>();
    runTask(std::move(task), race);
    if (!race->settled) {
        QTimer::singleShot(limit, race.get(), [race] { race->settle(TimedOutcome::timedOut); });
        co_await qCoro(race.get(), &Race::done);
    }
    co_return race->result;
}

#include "timed_wait.moc"
