/*
 * Lets end-to-end tests steer the running program through environment variables: kill it at a
 * chosen step of an exam's termination, open an exam at start-up, or fake leaving the window.
 * Without QUORVANE_EXAM_TEST_HOOKS the same functions compile to stubs, so callers need no
 * conditional code.
 */
#include "features/exams/state/exam_test_hooks.h"

#ifdef QUORVANE_EXAM_TEST_HOOKS
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdio>
#endif

namespace examtesthooks {

#ifdef QUORVANE_EXAM_TEST_HOOKS

namespace {
const char* stepName(TerminationStep step) {
    switch (step) {
    case TerminationStep::beforeMark:
        return "before-mark";
    case TerminationStep::afterMark:
        return "after-mark";
    case TerminationStep::afterAnswer:
        return "after-answer";
    }
    return "";
}
} // namespace

void reached(TerminationStep step) {
    if (qEnvironmentVariable("QUORVANE_TEST_EXAM_STOP_AT") != QLatin1String(stepName(step)))
        return;
    // The line is written and flushed first, since SIGKILL can't be caught and no exit handling
    // follows it.
    std::fprintf(stderr, "exam test hook: stopping at %s\n", stepName(step));
    std::fflush(stderr);
    std::raise(SIGKILL);
}

std::optional<QVariantMap> examToOpen() {
    // "12:math" gives examId "12", subject "math" and an invalid attemptId; "12:math:7" also sets
    // attemptId "7".
    const QStringList parts = qEnvironmentVariable("QUORVANE_TEST_EXAM_OPEN").split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.at(0).isEmpty())
        return std::nullopt;
    QVariantMap extra;
    extra.insert(QStringLiteral("examId"), parts.at(0));
    extra.insert(QStringLiteral("subject"), parts.at(1));
    extra.insert(QStringLiteral("attemptId"), parts.size() > 2 ? QVariant(parts.at(2)) : QVariant());
    return extra;
}

bool leaveOnFirstQuestion() {
    return qEnvironmentVariableIntValue("QUORVANE_TEST_EXAM_LEAVE") == 1;
}

#else

void reached(TerminationStep) {}

std::optional<QVariantMap> examToOpen() {
    return std::nullopt;
}

bool leaveOnFirstQuestion() {
    return false;
}

#endif

} // namespace examtesthooks
