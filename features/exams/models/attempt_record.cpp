/*
 * Turns the JSON of an attempt call into an AttemptRecord. read() first looks at "finished" and
 * then follows one of two paths: a finished record is read leniently, with defaults and clamping,
 * while a running one must have an id, a total, the seconds left and a complete question. The
 * helpers report a bad field through jsonfield::fail, so no half-filled record is returned.
 */
#include "features/exams/models/attempt_record.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_numbers.h"

#include <QJsonArray>
#include <cmath>

namespace {

// A number read as an integer (cut towards zero) within [low, high]; anything else (text, out of range) fails
// the record.
int boundedInt(const QJsonObject& object, const char* key, int low, int high) {
    const QJsonValue value = jsonfield::member(object, key);
    if (!value.isDouble())
        jsonfield::fail(key, "a number");
    // Cut before the range check: 86400.7 seconds becomes 86400 and passes, while a total of 0.9
    // becomes 0 and fails.
    const double number = std::trunc(value.toDouble());
    // Checked while still a double, because converting a value outside the range of int is
    // undefined.
    if (!std::isfinite(number) || number < low || number > high)
        jsonfield::fail(key, "a whole number in range");
    return int(number);
}

// A count in a finished record: 0 when absent, held within [0, high].
int finishedCount(const QJsonObject& object, const char* key, int high) {
    const QJsonValue value = jsonfield::member(object, key);
    if (jsonfield::isAbsent(value))
        return 0;
    const std::optional<int> number = jsonnumber::truncatedInt(value);
    if (!number)
        jsonfield::fail(key, "a number");
    // With high 1000, 1200 becomes 1000 and -3 becomes 0, where boundedInt would refuse both.
    return std::clamp(*number, 0, high);
}

QString boundedText(const QString& text, const char* key) {
    if (text.size() > AttemptRecord::kMaxTextLength)
        jsonfield::fail(key, "a text of reasonable length");
    return text;
}

ExamQuestion readQuestion(const QJsonObject& object, int total) {
    ExamQuestion question;
    // Kept as the JSON value it came as, so the answer sends back the same type: 7 stays a number
    // and "7" a text.
    question.id = jsonfield::member(object, "id");
    if (jsonfield::isAbsent(question.id) || question.id.isArray() || question.id.isObject())
        jsonfield::fail("id", "a text or number");
    question.text = boundedText(jsonfield::requireString(object, "text"), "text");
    const QJsonValue options = jsonfield::member(object, "options");
    if (!options.isArray())
        jsonfield::fail("options", "a list");
    const QJsonArray list = options.toArray();
    if (list.isEmpty() || list.size() > AttemptRecord::kMaxOptions)
        jsonfield::fail("options", "a list of one to twelve choices");
    for (const QJsonValue& option : list) {
        if (!option.isString())
            jsonfield::fail("options", "a list of texts");
        question.options << boundedText(option.toString(), "options");
    }
    // Positions are zero-based: in an exam of 10 questions 9 is the last one allowed, so the total
    // must be read and checked first.
    question.position = boundedInt(object, "position", 0, total - 1);
    return question;
}

std::optional<QString> plainAttemptId(const QJsonObject& data, bool required) {
    std::optional<QString> id = required ? std::optional(jsonfield::requireString(data, "attemptId"))
                                         : jsonfield::optionalString(data, "attemptId");
    // A finished record may lack the id, but one that is present must still be plain.
    if (id && !AttemptRecord::isPlainId(*id))
        jsonfield::fail("attemptId", "a plain id");
    return id;
}

} // namespace

bool AttemptRecord::isPlainId(const QString& id) {
    if (id.isEmpty() || id.size() > kMaxIdLength)
        return false;
    // Compared by code unit, because QChar::isLetterOrNumber would also accept letters and digits
    // outside ASCII.
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

AttemptRecord AttemptRecord::read(const QJsonObject& data) {
    AttemptRecord record;
    record.finished = jsonfield::isTrue(data, "finished");
    if (record.finished) {
        record.attemptId = plainAttemptId(data, false);
        record.total = finishedCount(data, "total", kMaxQuestions);
        record.score = finishedCount(data, "score", kMaxQuestions);
        record.passed = jsonfield::isTrue(data, "passed");
        // Only "COMPLETED" has a meaning here; a status of another type is no status.
        const QJsonValue status = jsonfield::member(data, "status");
        if (status.isString())
            record.status = status.toString();
        return record;
    }
    record.attemptId = plainAttemptId(data, true);
    // The lower bound of 1 keeps the range of positions, 0 to total - 1, from being empty.
    record.total = boundedInt(data, "total", 1, kMaxQuestions);
    record.secondsLeft = boundedInt(data, "secondsLeft", 0, kMaxSecondsLeft);
    record.question = readQuestion(jsonfield::requireObject(data, "question"), record.total);
    return record;
}
