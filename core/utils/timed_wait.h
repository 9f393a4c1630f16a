#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

// How a task ended within a limit. A task that loses the race keeps running in the background; whatever it
// changes later still applies.
enum class TimedOutcome { finished, failed, timedOut };

// Waits for `task` at most `limit`, without blocking the event loop.
QCoro::Task<TimedOutcome> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit);
