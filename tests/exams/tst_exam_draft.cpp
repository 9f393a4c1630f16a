// The builder's checks, in their order, and the body it sends.

#include "features/exams/models/attempt_record.h"
#include "features/exams/models/exam_draft.h"

#include <QJsonArray>
#include <QTest>

namespace {
ExamDraft::Question question(QString text, std::array<QString, 4> options) {
    ExamDraft::Question q;
    q.text = std::move(text);
    q.options = std::move(options);
    return q;
}

// A draft that passes each check, so a case can copy it, spoil one field and know which check
// answered. The title keeps spaces on both sides to give the body test something to trim.
ExamDraft valid() {
    ExamDraft draft;
    draft.subject = QStringLiteral("الرياضيات");
    draft.title = QStringLiteral("  اختبار الأسبوع  ");
    draft.questions << question(QStringLiteral("كم ٢+٢؟"),
                                {QStringLiteral("٣"), QStringLiteral("٤"), QStringLiteral("٥"), QStringLiteral("٦")});
    return draft;
}
} // namespace

// Each table test is a pair of slots: Qt Test runs the _data slot first, then the test slot once
// per row, where QFETCH reads the columns by name. A column's name and type must therefore match
// in both slots.
class TestExamDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstFailingCheckWins_data() {
        QTest::addColumn<ExamDraft>("draft");
        QTest::addColumn<QString>("message");
        const QString subjectOrTitle = QStringLiteral("اختر المادة وأدخل عنواناً للاختبار.");
        ExamDraft noSubject = valid();
        noSubject.subject.clear();
        QTest::newRow("no subject") << noSubject << subjectOrTitle;
        ExamDraft oneLetter = valid();
        // Four characters as typed but one once trimmed, so a check on the raw length would let it
        // through.
        oneLetter.title = QStringLiteral("  ا ");
        QTest::newRow("title of one character after trimming") << oneLetter << subjectOrTitle;
        ExamDraft twoLetters = valid();
        twoLetters.title = QStringLiteral(" اخ ");
        // The empty message stands for a draft without a problem; two characters are the shortest
        // title accepted.
        QTest::newRow("title of two characters passes") << twoLetters << QString();
        ExamDraft shortText = valid();
        // The options are filled and distinct, so only the text can fail. The question sits at
        // index 1 and the message calls it 2, as numbering there starts from 1.
        shortText.questions << question(QStringLiteral(" س "), {QStringLiteral("a"), QStringLiteral("b"),
                                                                QStringLiteral("c"), QStringLiteral("d")});
        QTest::newRow("second question's text too short")
            << shortText << QStringLiteral("أكمل نص السؤال وكل خياراته (السؤال 2).");
        ExamDraft blankOption = valid();
        blankOption.questions[0].options[3] = QStringLiteral("   ");
        QTest::newRow("blank option") << blankOption << QStringLiteral("أكمل نص السؤال وكل خياراته (السؤال 1).");
        ExamDraft spaces = valid();
        // Option 1 is already "٤"; this one differs from it only by its spaces, so the two clash
        // only if trimmed before comparing.
        spaces.questions[0].options[2] = QStringLiteral(" ٤ ");
        QTest::newRow("options equal after trimming")
            << spaces << QStringLiteral("خيارات السؤال 1 يجب أن تكون مختلفة.");
        // The copy still has the clashing options, so two checks would fail and the expected
        // message shows which runs first.
        ExamDraft both = spaces;
        both.title = QStringLiteral("ا");
        QTest::newRow("the title is checked before the questions") << both << subjectOrTitle;
    }
    void firstFailingCheckWins() {
        QFETCH(ExamDraft, draft);
        QFETCH(QString, message);
        // An empty optional becomes an empty string, which lets passing and failing rows share one
        // comparison.
        QCOMPARE(draft.problem().value_or(QString()), message);
    }

    void bodyIsTrimmedAndInOrder() {
        ExamDraft draft = valid();
        draft.questions[0].options[0] = QStringLiteral(" ٣ ");
        draft.questions[0].correct = 1;
        draft.questions[0].seconds = 90;
        draft.passPercent = 65;
        const QJsonObject body = draft.body();
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("اختبار الأسبوع"));
        QCOMPARE(body.value(QStringLiteral("passPercent")).toInt(), 65);
        const QJsonObject first = body.value(QStringLiteral("questions")).toArray().first().toObject();
        QCOMPARE(first.value(QStringLiteral("options")).toArray().first().toString(), QStringLiteral("٣"));
        QCOMPARE(first.value(QStringLiteral("correctIndex")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("timeLimitSec")).toInt(), 90);
    }

    void plainIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("plain");
        QTest::newRow("seeded") << QStringLiteral("att-math-1") << true;
        QTest::newRow("parent segment") << QStringLiteral("../admin") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("query") << QStringLiteral("a?b=1") << false;
        // "%2F" is an encoded slash, so the id is refused as written, without being decoded first.
        QTest::newRow("percent") << QStringLiteral("a%2Fb") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("arabic letters") << QStringLiteral("محاولة") << false;
        // One character past the limit, made of plain letters so that length alone decides.
        QTest::newRow("too long") << QString(AttemptRecord::kMaxIdLength + 1, QLatin1Char('a')) << false;
    }
    void plainIds() {
        QFETCH(QString, id);
        QFETCH(bool, plain);
        QCOMPARE(AttemptRecord::isPlainId(id), plain);
    }
};

QTEST_GUILESS_MAIN(TestExamDraft)
#include "tst_exam_draft.moc"
