/*
 * Turns server JSON into the value types of the live class pages. The list functions at the end
 * send each element through parseEach to its type's fromJson, which picks out members with the
 * small readers at the top. The reader chosen decides what a bad member does: sessions fail on a
 * wrong type, while the other records mostly fall back to text forms and zeros. Failure travels as
 * an exception, so one refused record costs the caller the whole list.
 */
#include "features/live_classroom/models/class_session_model.h"

#include "core/utils/date_time.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_numbers.h"
#include "core/utils/json_text.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

// Optional texts: absent or null is none; any other type fails the record.
std::optional<QString> text(const QJsonObject& json, const char* key) {
    return jsonfield::optionalString(json, key);
}

// A number of any kind cut to an int; absent, null and other types read as 0.
int wholeNumber(const QJsonObject& json, const char* key) {
    return jsonnumber::truncatedInt(jsonfield::member(json, key)).value_or(0);
}

// The lenient reader: a JSON number as it is; anything else through its text form, 0 when that is no number.
double lenientNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = jsonTextForm(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

// An amount read as leniently as the numbers beside it (absent, null and texts of letters are 0), but never a
// negative, non-finite or absurd one, nor a value of another type.
Money lenientMoney(const QJsonObject& json, const char* key) {
    const QJsonValue value = jsonfield::member(json, key);
    if (jsonfield::isAbsent(value))
        return {};
    const MoneyReading reading = Money::read(value);
    if (reading.money)
        return *reading.money;
    // Only a text that is no number is forgiven as zero. Every other refusal reaches fail(), which
    // has to throw because no value is returned after it.
    if (value.isString() && reading.refusal == Money::Refusal::notANumber)
        return {};
    jsonfield::fail(key, "an amount of money");
}

// The fraction is cut, not rounded: 7.9 and the text "7.9" both give 7, where wholeNumber() would
// read the text as 0. A number that truncatedInt() refuses becomes 0 too.
int lenientWhole(const QJsonValue& value) {
    return jsonnumber::truncatedInt(lenientNumber(value)).value_or(0);
}

// A list whose elements are kept in their text form; absent or not a list reads as empty.
QStringList textList(const QJsonObject& json, const char* key) {
    QStringList texts;
    const QJsonValue value = jsonfield::member(json, key);
    if (!value.isArray())
        return texts;
    for (const QJsonValue& element : value.toArray())
        texts << jsonTextForm(element);
    return texts;
}

std::optional<QJsonObject> optionalObject(const QJsonObject& json, const char* key) {
    const QJsonValue value = jsonfield::member(json, key);
    if (jsonfield::isAbsent(value))
        return std::nullopt;
    if (!value.isObject())
        jsonfield::fail(key, "an object");
    return value.toObject();
}

// All or nothing: the first element that is not an object, or that T::fromJson refuses, throws and
// drops what was parsed so far. `what` only names the element in the message.
template <typename T> QList<T> parseEach(const QJsonArray& items, const char* what) {
    QList<T> parsed;
    parsed.reserve(items.size());
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            throw ApiFormatError(std::string("Every ") + what + " must be an object");
        parsed << T::fromJson(item.toObject());
    }
    return parsed;
}

} // namespace

QString ClassSessionModel::defaultTeacherName() {
    return QCoreApplication::translate("ClassSessionModel", "مدرس");
}

ClassSessionModel ClassSessionModel::fromJson(const QJsonObject& json) {
    ClassSessionModel session;
    session.id = jsonfield::requireString(json, "id");
    session.subject = jsonfield::requireString(json, "subject");
    const auto start = datetime::fromServer(jsonfield::requireString(json, "startTime"));
    if (!start)
        jsonfield::fail("startTime", "an ISO 8601 date and time");
    session.startTime = *start;
    // Compares type and value, so "live", a number or a missing status makes the session not live
    // instead of failing it.
    session.isLive = jsonfield::member(json, "status") == QJsonValue(QStringLiteral("LIVE"));

    if (const QJsonValue block = jsonfield::member(json, "quadrantBlock"); !jsonfield::isAbsent(block)) {
        const double number = block.toDouble();
        if (!block.isDouble() || number != std::trunc(number) || !jsonnumber::truncatedInt(number))
            jsonfield::fail("quadrantBlock", "a whole number");
        session.quadrantBlock = *jsonnumber::truncatedInt(number);
    }
    session.agoraChannel = text(json, "agoraChannel");
    session.programId = text(json, "programId");

    // Stays empty when the teacher, its user or the display name is missing, or when the name
    // itself is empty; all of these end in the default name. The teacher's id is kept even then.
    QString teacherName;
    if (const auto teacher = optionalObject(json, "teacher")) {
        session.teacherId = text(*teacher, "id");
        if (const auto user = optionalObject(*teacher, "user"))
            teacherName = text(*user, "displayName").value_or(QString());
    }
    session.teacherName = teacherName.isEmpty() ? defaultTeacherName() : teacherName;
    if (const auto program = optionalObject(json, "program"))
        session.programTitle = text(*program, "title");

    // Checked for their type, not kept.
    jsonfield::optionalBool(json, "isLocked", false);
    text(json, "studentChildId");
    return session;
}

// Only the id is required. The two counts must be JSON numbers: 30 is read as 30, but the text
// "30" gives 0.
TeacherProgram TeacherProgram::fromJson(const QJsonObject& json) {
    TeacherProgram program;
    program.id = jsonfield::requireString(json, "id");
    program.title = jsonTextForm(jsonfield::member(json, "title"));
    program.gradeLevel = jsonTextForm(jsonfield::member(json, "gradeLevel"));
    program.subjects = textList(json, "subjects");
    program.maxStudents = wholeNumber(json, "maxStudents");
    program.enrolledCount = wholeNumber(json, "enrolledCount");
    return program;
}

TeacherSelf TeacherSelf::fromJson(const QJsonObject& json) {
    TeacherSelf self;
    self.name = jsonTextForm(jsonfield::member(json, "name"));
    self.activeStudents = lenientWhole(jsonfield::member(json, "activeStudents"));
    self.completedSessions = lenientWhole(jsonfield::member(json, "completedSessions"));
    self.displayedEarnings = lenientMoney(json, "displayedEarnings");
    self.withdrawableBalance = lenientMoney(json, "withdrawableBalance");
    self.subjects = textList(json, "subjects");
    if (const QJsonValue code = jsonfield::member(json, "referralCode"); !jsonfield::isAbsent(code))
        self.referralCode = jsonTextForm(code);
    self.isSupervisor = isExactlyTrue(jsonfield::member(json, "isSupervisor"));
    self.isApproved = isExactlyTrue(jsonfield::member(json, "isApproved"));
    self.bio = jsonTextForm(jsonfield::member(json, "bio"));
    self.curriculum = jsonTextForm(jsonfield::member(json, "curriculum"));
    return self;
}

// Built on the first call and kept until the program ends, so the returned reference may be held.
const TeacherSelf& TeacherSelf::empty() {
    static const TeacherSelf none;
    return none;
}

AvailableExam AvailableExam::fromJson(const QJsonObject& json) {
    AvailableExam exam;
    exam.examId = jsonfield::requireString(json, "examId");
    exam.title = jsonTextForm(jsonfield::member(json, "title"));
    exam.subject = jsonTextForm(jsonfield::member(json, "subject"));
    exam.teacherName = jsonTextForm(jsonfield::member(json, "teacherName"));
    exam.questionCount = wholeNumber(json, "questionCount");
    // Absent and null must stay nullopt: a set value, even an empty text, would say that there is
    // an attempt to resume.
    if (const QJsonValue attempt = jsonfield::member(json, "attemptId"); !jsonfield::isAbsent(attempt))
        exam.attemptId = jsonTextForm(attempt);
    return exam;
}

QList<ClassSessionModel> parseSessions(const QJsonArray& items) {
    return parseEach<ClassSessionModel>(items, "session");
}

QList<TeacherProgram> parseTeacherPrograms(const QJsonArray& items) {
    return parseEach<TeacherProgram>(items, "program");
}

QList<AvailableExam> parseAvailableExams(const QJsonArray& items) {
    return parseEach<AvailableExam>(items, "exam");
}
