/*
 * Packs the arguments of the exam pages into a navigation's extra map and reads them back through
 * RouteArgs. Each toExtra has a fromExtra that mirrors it, and both use the keys below, so the two
 * directions cannot drift apart in spelling.
 */
#include "features/monitoring/models/exam_route_args.h"

#include "core/router/route_args.h"

namespace {
const QString kExamId = QStringLiteral("examId");
const QString kSubject = QStringLiteral("subject");
const QString kAttemptId = QStringLiteral("attemptId");
const QString kScore = QStringLiteral("score");
const QString kTotal = QStringLiteral("total");
const QString kPassed = QStringLiteral("passed");
} // namespace

QVariantMap WeeklyExamArgs::toExtra() const {
    // The attempt is always named, as none when there is none: the page tells "start one" from "go on with one".
    return {{kExamId, examId}, {kSubject, subject}, {kAttemptId, attemptId ? QVariant(*attemptId) : QVariant()}};
}

// The braces fill the struct by position, so the values must follow the order in which its fields
// are declared.
WeeklyExamArgs WeeklyExamArgs::fromExtra(const QVariantMap& extra) {
    return {RouteArgs::text(extra, kExamId), RouteArgs::text(extra, kSubject),
            RouteArgs::optionalText(extra, kAttemptId)};
}

QVariantMap ExamResultArgs::toExtra() const {
    // An undecided result leaves its key out instead of storing a null: 7 of 10 without a verdict
    // travels as subject, score and total only.
    QVariantMap extra{{kSubject, subject}, {kScore, score}, {kTotal, total}};
    if (passed)
        extra.insert(kPassed, *passed);
    return extra;
}

// Score and total are both integers, so swapping them here would still compile.
ExamResultArgs ExamResultArgs::fromExtra(const QVariantMap& extra) {
    return {RouteArgs::text(extra, kSubject), RouteArgs::integer(extra, kScore), RouteArgs::integer(extra, kTotal),
            RouteArgs::optionalBool(extra, kPassed)};
}

QVariantMap ExamCancelledArgs::toExtra() const {
    return {{kSubject, subject}};
}

ExamCancelledArgs ExamCancelledArgs::fromExtra(const QVariantMap& extra) {
    return {RouteArgs::text(extra, kSubject)};
}
