/*
 * Defines the exam log category; by default its debug messages stay off.
 */
#include "features/exams/exam_logging.h"

Q_LOGGING_CATEGORY(lcExam, "quorvane.exam", QtInfoMsg)
