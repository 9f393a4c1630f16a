/*
 * Pins down the text forms and parsing rules of the sign-in and student models, with no server or
 * provider involved. Roles and code purposes are checked against their exact spellings, phone
 * numbers against a table of accepted and refused forms, and child records by altering one
 * complete JSON record. The reader is strict about the type of most fields but lenient about
 * scores, and the tables show where that border lies.
 */
#include "core/network/api_client.h"
#include "features/auth/models/otp.h"
#include "features/auth/models/user_role.h"
#include "features/auth/models/yemeni_phone_validator.h"
#include "features/students/models/student_child_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Roles are used as a test data column, and QTest carries such values through QVariant.
Q_DECLARE_METATYPE(UserRole)

namespace {

// Malformed JSON gives an empty object without any error, so a typo in a literal shows up as
// missing fields.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// A complete child record as the server sends it.
QJsonObject fullChild() {
    return parse(R"({"id": "c1", "name": "سارة", "gradeLevel": "الصف السابع", "gender": "أنثى",
        "curriculum": "يمني", "guardianRelation": "FATHER", "guardianFullName": "أحمد",
        "enrolledSubjects": ["الرياضيات"], "dynamicAccessCode": "482913", "academicId": "QRV-100001",
        "subjectScores": [{"subject": "الرياضيات", "score": 88}, {"subject": "العلوم", "score": "61.5"}]})");
}

} // namespace

class TestAuthModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roleForms_data() {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("home");
        QTest::newRow("parent") << UserRole::parent << u"PARENT"_s << u"parent"_s << u"/parent"_s;
        QTest::newRow("teacher") << UserRole::teacher << u"TEACHER"_s << u"teacher"_s << u"/teacher"_s;
        QTest::newRow("supervisor") << UserRole::supervisor << u"SUPERVISOR"_s << u"supervisor"_s << u"/supervisor"_s;
        QTest::newRow("student") << UserRole::student << u"STUDENT"_s << u"student"_s << u"/student"_s;
    }
    // Checks both directions for each role: the role gives the expected text, and that text gives
    // the role back.
    void roleForms() {
        QFETCH(UserRole, role);
        QFETCH(QString, server);
        QFETCH(QString, stored);
        QFETCH(QString, home);
        QCOMPARE(wireName(role), server);
        QCOMPARE(serverName(role), server);
        QCOMPARE(storedName(role), stored);
        QCOMPARE(homePath(role), home);
        QCOMPARE(userRoleFromServer(server), role);
        QCOMPARE(userRoleFromStored(stored), role);
        // Each form is matched exactly: the other form, or another case, is no role.
        QCOMPARE(userRoleFromServer(stored), std::nullopt);
        QCOMPARE(userRoleFromStored(server), std::nullopt);
        // Turns "parent" into "Parent", which matches neither form.
        QCOMPARE(userRoleFromStored(stored.left(1).toUpper() + stored.mid(1)), std::nullopt);
    }

    void unknownRoles() {
        // The readers do not trim, so " PARENT" is refused because of its leading space. The empty
        // text is no role either, rather than a default one.
        for (const QString& text : {u"ADMIN"_s, u"FINANCE"_s, u""_s, u" PARENT"_s, u"admin"_s}) {
            QCOMPARE(userRoleFromServer(text), std::nullopt);
            QCOMPARE(userRoleFromStored(text), std::nullopt);
        }
    }

    void otpPurposeForms() {
        QCOMPARE(wireName(OtpPurpose::login), u"LOGIN"_s);
        QCOMPARE(wireName(OtpPurpose::register_), u"REGISTER"_s);
    }

    void phoneValidator_data() {
        // A text column cannot tell an absent value from an empty one, so this flag selects
        // between std::nullopt and the text.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: acceptable
        const QString ok;
        const QString invalid = YemeniPhoneValidator::kErrorPhoneInvalid;
        const QString required = YemeniPhoneValidator::kErrorPhoneRequired;
        // The accepted rows share one shape: nine digits starting with 70, 71, 73, 77 or 78, after
        // an optional 0, +967 or 00967.
        QTest::newRow("77, bare") << true << u"771234567"_s << ok;
        QTest::newRow("73, leading 0") << true << u"0731234567"_s << ok;
        QTest::newRow("71, +967") << true << u"+967711234567"_s << ok;
        QTest::newRow("70, 00967") << true << u"00967701234567"_s << ok;
        // Spaces and hyphens are ignored wherever they stand: this reads as +967781234567, and
        // without the prefix as 781234567.
        QTest::newRow("78, spaces and hyphens") << true << u" +967 78-123 45-67 "_s << ok;
        QTest::newRow("76") << true << u"761234567"_s << invalid;
        QTest::newRow("eight digits") << true << u"77123456"_s << invalid;
        QTest::newRow("ten digits") << true << u"7712345678"_s << invalid;
        QTest::newRow("other country") << true << u"+966771234567"_s << invalid;
        // The country code counts only with + or 00 before it; here the text is just twelve
        // digits.
        QTest::newRow("967 without plus") << true << u"967771234567"_s << invalid;
        // 00 is no prefix by itself: taking away one leading zero leaves 0771234567, which is
        // still not a nine-digit number.
        QTest::newRow("two leading zeros") << true << u"00771234567"_s << invalid;
        // Only the digits 0 to 9 count, although Unicode classes these as decimal digits too.
        QTest::newRow("Arabic-Indic digits") << true << u"٧٧١٢٣٤٥٦٧"_s << invalid;
        QTest::newRow("dots") << true << u"77.123.4567"_s << invalid;
        // A line break inside the number is not skipped the way a space is.
        QTest::newRow("inner line break") << true << u"7712\n34567"_s << invalid;
        // Text of spaces alone is reported as missing, not as malformed.
        QTest::newRow("blank") << true << u"   "_s << required;
        QTest::newRow("empty") << true << u""_s << required;
        QTest::newRow("absent") << false << QString() << required;
    }
    void phoneValidator() {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const std::optional<QString> input = present ? std::optional<QString>(text) : std::nullopt;
        // An accepted number has no error, which value_or turns into the empty text of the table's
        // last column.
        QCOMPARE(YemeniPhoneValidator::validate(input).value_or(QString()), error);
        // For the other rows isValid must agree with validate. Missing input is left out, so this
        // test fixes no isValid result for it.
        if (present && error != YemeniPhoneValidator::kErrorPhoneRequired)
            QCOMPARE(YemeniPhoneValidator::isValid(text), error.isEmpty());
    }

    void childReaderKeepsFields() {
        const StudentChildModel child = StudentChildModel::fromJson(fullChild());
        QCOMPARE(child.id, u"c1"_s);
        QCOMPARE(child.name, u"سارة"_s);
        QCOMPARE(child.gradeLevel, u"الصف السابع"_s);
        QCOMPARE(child.dynamicAccessCode, u"482913"_s);
        QCOMPARE(child.academicId, u"QRV-100001"_s);
        // The record holds 88 as a number and "61.5" as text; both must arrive as doubles.
        QCOMPARE(child.subjectScores, (QMap<QString, double>{{u"الرياضيات"_s, 88}, {u"العلوم"_s, 61.5}}));
    }

    void childReaderDefaults() {
        const StudentChildModel child = StudentChildModel::fromJson(
            parse(R"({"id": "c1", "name": "n", "gradeLevel": "g", "gender": "x", "curriculum": "y",
                      "dynamicAccessCode": null, "academicId": null, "subjectScores": null,
                      "guardianRelation": null, "guardianFullName": null, "enrolledSubjects": null})"));
        // The two codes differ when null: the access code becomes an empty string, while the
        // academic id stays unset.
        QCOMPARE(child.dynamicAccessCode, QString());
        QCOMPARE(child.academicId, std::nullopt);
        QVERIFY(child.subjectScores.isEmpty());
        // Leaving the optional members out must give the same child as sending them as null.
        QCOMPARE(StudentChildModel::fromJson(
                     parse(R"({"id": "c1", "name": "n", "gradeLevel": "g", "gender": "x", "curriculum": "y"})")),
                 child);
    }

    // One member of the full record replaced (or removed, for "absent") fails the whole record.
    void childReaderRejects_data() {
        QTest::addColumn<QString>("key");
        // Holds a JSON fragment, or the bare word absent, which is not JSON and stands for
        // removing the member.
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("id absent") << u"id"_s << QByteArray("absent");
        QTest::newRow("id number") << u"id"_s << QByteArray("7");
        QTest::newRow("name null") << u"name"_s << QByteArray("null");
        QTest::newRow("gradeLevel absent") << u"gradeLevel"_s << QByteArray("absent");
        QTest::newRow("gender absent") << u"gender"_s << QByteArray("absent");
        QTest::newRow("curriculum number") << u"curriculum"_s << QByteArray("1");
        // The same digits pass as text in the full record; an unquoted number is not converted.
        QTest::newRow("dynamicAccessCode number") << u"dynamicAccessCode"_s << QByteArray("482913");
        QTest::newRow("academicId number") << u"academicId"_s << QByteArray("100001");
        QTest::newRow("guardianRelation boolean") << u"guardianRelation"_s << QByteArray("true");
        QTest::newRow("guardianFullName object") << u"guardianFullName"_s << QByteArray("{}");
        QTest::newRow("enrolledSubjects text") << u"enrolledSubjects"_s << QByteArray(R"("math")");
        // One wrong item is enough to refuse the record; the list is not filtered.
        QTest::newRow("enrolledSubjects number item") << u"enrolledSubjects"_s << QByteArray(R"(["math", 3])");
        QTest::newRow("subjectScores object") << u"subjectScores"_s << QByteArray(R"({"math": 3})");
        QTest::newRow("subjectScores text item") << u"subjectScores"_s << QByteArray(R"(["math"])");
        QTest::newRow("subjectScores without subject") << u"subjectScores"_s << QByteArray(R"([{"score": 3}])");
        QTest::newRow("subjectScores number subject")
            << u"subjectScores"_s << QByteArray(R"([{"subject": 1, "score": 3}])");
    }
    // Each row alters a fresh copy of the full record, so only the named member can cause the
    // failure. The fragment is wrapped in an array before parsing and taken out again, which lets
    // a bare value such as 7 or null go through QJsonDocument.
    void childReaderRejects() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QJsonObject record = fullChild();
        if (value == "absent")
            record.remove(key);
        else
            record.insert(key, QJsonDocument::fromJson("[" + value + "]").array().first());
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, StudentChildModel::fromJson(record));
    }

    void subjectScores_data() {
        QTest::addColumn<QByteArray>("scores");
        // A real score of 0 and a missing subject must be told apart, so the lookup falls back to
        // -1.
        QTest::addColumn<double>("math"); // -1: not in the map
        QTest::addColumn<int>("subjects");
        QTest::newRow("number") << QByteArray(R"([{"subject": "m", "score": 91.25}])") << 91.25 << 1;
        QTest::newRow("text with spaces") << QByteArray(R"([{"subject": "m", "score": " 72.5 "}])") << 72.5 << 1;
        // Text that is no number scores 0 and keeps its subject, instead of failing the record or
        // dropping the entry.
        QTest::newRow("not a number") << QByteArray(R"([{"subject": "m", "score": "ممتاز"}])") << 0.0 << 1;
        // A null, a boolean and a missing score each count as 0, so all three subjects stay in the
        // map.
        QTest::newRow("null, boolean, absent")
            << QByteArray(R"([{"subject": "m", "score": null}, {"subject": "a", "score": true}, {"subject": "b"}])")
            << 0.0 << 3;
        // The second "m" replaces the first even though its score is unreadable: 80 becomes 0, and
        // two subjects remain.
        QTest::newRow("later duplicate wins")
            << QByteArray(R"([{"subject": "m", "score": 80}, {"subject": "s", "score": 5},
                               {"subject": "m", "score": "n/a"}])")
            << 0.0 << 2;
        QTest::newRow("empty list") << QByteArray("[]") << -1.0 << 0;
    }
    void subjectScores() {
        QFETCH(QByteArray, scores);
        QFETCH(double, math);
        QFETCH(int, subjects);
        QJsonObject record = fullChild();
        // Replaces the whole list of the full record, so its own two subjects do not add to the
        // count.
        record.insert(u"subjectScores"_s, QJsonDocument::fromJson(scores).array());
        const StudentChildModel child = StudentChildModel::fromJson(record);
        QCOMPARE(child.subjectScores.size(), subjects);
        QCOMPARE(child.subjectScores.value(u"m"_s, -1.0), math);
    }
};

QTEST_GUILESS_MAIN(TestAuthModels)
#include "tst_auth_models.moc"
