#pragma once

#include <QLoggingCategory>

// quorvane.exam: the weekly exam's attempts (start, questions shown, answers, termination) and exam authoring.
Q_DECLARE_LOGGING_CATEGORY(lcExam)
