#pragma once

#include <QVariantMap>
#include <optional>

// Hooks for the tests that run the real program (tests/exams/tst_exam_kill_e2e). Only test builds act on them
// (the CMake option QUORVANE_BUILD_TESTS); in a shipped build every function here does nothing.
//
//   QUORVANE_TEST_EXAM_STOP_AT=STEP   the process kills itself (SIGKILL, nothing runs after it) when the exam's
//                                     termination reaches STEP (a name of TerminationStep below)
//   QUORVANE_TEST_EXAM_OPEN=ID:SUBJECT[:ATTEMPT]  once the student's home is shown, the weekly exam of ID opens
//   QUORVANE_TEST_EXAM_LEAVE=1        the window counts as left once the first question is shown
namespace examtesthooks {

enum class TerminationStep {
    beforeMark,  // the exam has stopped; the local mark is not written yet
    afterMark,   // the mark is written; the server has not been told
    afterAnswer, // the server has confirmed the attempt closed; the mark is still set
};

void reached(TerminationStep step);

// The extra object of the weekly exam to open at start-up; none when not asked for.
std::optional<QVariantMap> examToOpen();

bool leaveOnFirstQuestion();

} // namespace examtesthooks
