// The programs on offer as a list model: paging with fetchMore, starting over with load, and the answers that
// must not reach the list, all under QAbstractItemModelTester.

#include "features/students/models/eligible_program_list_model.h"
#include "tests/support/auth_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Shared by the scripted answers and the request lookups, so both speak of the same endpoint.
const QString kPrograms = QStringLiteral("/programs/eligible");

// Ids and titles are numbered from 1 behind the prefix, so a row tells which answer it came from:
// programs(7, "p3") ends with the title "p3 7".
QJsonArray programs(int count, const QString& prefix) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("%1-%2").arg(prefix).arg(i + 1)},
                                {QStringLiteral("title"), QStringLiteral("%1 %2").arg(prefix).arg(i + 1)},
                                {QStringLiteral("gradeLevel"), QStringLiteral("الصف السابع")},
                                {QStringLiteral("price"), 99.5}});
    return list;
}

// The two queries differ in gradeLevel alone, which is what the server in latestRequestWins uses
// to tell their requests apart.
const EligibleProgramsQuery kSeventh{QStringLiteral("الصف السابع"), QStringLiteral("ذكر"), QStringLiteral("عربي")};
const EligibleProgramsQuery kNinth{QStringLiteral("الصف التاسع"), QStringLiteral("ذكر"), QStringLiteral("عربي")};
} // namespace

// Each test scripts the server's answers first, then calls load, fetchMore or reload and waits for
// settled to reach the expected count. The count is cumulative over the test, so the third request
// is awaited with 3, and rows, error and page number are read only after that unless a check is
// meant to run while a request is pending.
class TestEligibleProgramListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthFixture> _fixture;
    std::unique_ptr<EligibleProgramListModel> _model;
    std::unique_ptr<QAbstractItemModelTester> _tester;

    // The page number sent with the i-th GET, counted from 0 in the order the requests were made.
    // That request must already exist, as at() does not accept an index past the end.
    QString page(int i) const {
        return server().requestsTo("GET", kPrograms).at(i).query.queryItemValue(QStringLiteral("page"));
    }
    QString title(int row) const { return _model->index(row, 0).data(EligibleProgramListModel::TitleRole).toString(); }
    HttpFake& server() const { return _fixture->server; }

private Q_SLOTS:
    // QtTest runs this before each test function, so no rows or recorded requests carry over. The
    // tester is attached while the model is still empty and thus follows its changes from the
    // first load on; a broken model rule is reported as a test failure.
    void init() {
        _fixture = std::make_unique<AuthFixture>();
        _model = std::make_unique<EligibleProgramListModel>(*_fixture->studentsService);
        _tester = std::make_unique<QAbstractItemModelTester>(_model.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup() {
        // The reverse of init: the tester watches the model, and the model was built on a service
        // that belongs to the fixture.
        _tester.reset();
        _model.reset();
        _fixture.reset();
    }

    // Full pages offer more; a short one ends the list. Each page's rows come after the ones before.
    void pagesAppendUntilAShortOne() {
        server().on("GET", kPrograms, [](const HttpFake::Request& request) {
            const int number = request.query.queryItemValue(QStringLiteral("page")).toInt();
            // Pages 1 and 2 are full with 20 rows and page 3 has 7, which gives the 47 rows
            // checked below.
            return HttpFake::data(programs(number < 3 ? 20 : 7, QStringLiteral("p%1").arg(number)));
        });
        QSignalSpy settled(_model.get(), &EligibleProgramListModel::settled);
        // Without a query there is nothing to page through. Qt's item views call fetchMore by
        // themselves when this is true, so it has to be false before the first load.
        QVERIFY(!_model->canFetchMore());
        _model->load(kSeventh);
        QVERIFY(_model->isLoading());
        QVERIFY(!_model->canFetchMore()); // one request at a time
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(_model->rowCount(), 20);
        QVERIFY(_model->canFetchMore());
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 2);
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 3);

        QCOMPARE(_model->rowCount(), 47);
        // Rows 0 to 19 are page 1, so row 20 is the first of page 2; row 46 is the seventh of page
        // 3, which starts at row 40.
        QCOMPARE(title(20), QStringLiteral("p2 1"));
        QCOMPARE(title(46), QStringLiteral("p3 7"));
        QCOMPARE(_model->index(0, 0).data(EligibleProgramListModel::PriceRole).toString(), QStringLiteral("99.5"));
        QCOMPARE(_model->page(), 3);
        QVERIFY(!_model->moreAvailable());
        QVERIFY(!_model->canFetchMore());
        QCOMPARE(page(0), QStringLiteral("1"));
        QCOMPARE(page(2), QStringLiteral("3"));
        const auto first = server().requestsTo("GET", kPrograms).first().query;
        // FullyDecoded undoes all percent-encoding, so the value can be compared with the plain
        // Arabic text and its space.
        QCOMPARE(first.queryItemValue(QStringLiteral("gradeLevel"), QUrl::FullyDecoded), kSeventh.gradeLevel);
        QCOMPARE(first.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("20"));
    }

    // A failed page leaves the rows there are; the next fetchMore asks for that same page, the first included.
    void failedPageIsAskedForAgain() {
        int calls = 0;
        server().on("GET", kPrograms, [&calls](const HttpFake::Request&) {
            ++calls;
            // Failing calls 1 and 3 covers both cases: a first page with no rows yet, and a later
            // page with rows already in the list.
            if (calls == 1 || calls == 3)
                return HttpFake::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("تعطل مؤقت")}});
            return HttpFake::data(programs(20, QStringLiteral("p")));
        });
        QSignalSpy settled(_model.get(), &EligibleProgramListModel::settled);
        _model->load(kSeventh);
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(_model->error(), QStringLiteral("تعطل مؤقت"));
        QCOMPARE(_model->rowCount(), 0);
        // An error with an empty list must still allow fetchMore, or there would be no retry short
        // of a new load.
        QVERIFY(_model->canFetchMore());
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 2);
        QVERIFY(_model->error().isEmpty());
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(_model->rowCount(), 20);
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 4);
        QCOMPARE(_model->rowCount(), 40);
        // The page number moves on only after a success, so four requests ask for pages 1, 1, 2
        // and 2.
        QCOMPARE((QStringList{page(0), page(1), page(2), page(3)}),
                 (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")}));
    }

    // A new choice while a page is on its way: the late answer is dropped, even when it comes last.
    void latestRequestWins() {
        server().on("GET", kPrograms, [](const HttpFake::Request& request) {
            const QString grade = request.query.queryItemValue(QStringLiteral("gradeLevel"), QUrl::FullyDecoded);
            const bool seventh = grade == QStringLiteral("الصف السابع");
            auto reply =
                HttpFake::data(programs(seventh ? 20 : 2, seventh ? QStringLiteral("7") : QStringLiteral("9")));
            // Only the first choice is slow, so its 20 rows would arrive after the ninth grade's 2
            // and replace or join them if they were not dropped.
            if (seventh)
                reply.delay = 200ms;
            return reply;
        });
        QSignalSpy settled(_model.get(), &EligibleProgramListModel::settled);
        _model->load(kSeventh);
        _model->load(kNinth);
        // Both loads are expected to settle, the replaced one as well, so two signals mean that
        // nothing is left to arrive.
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(_model->rowCount(), 2);
        QCOMPARE(title(0), QStringLiteral("9 1"));
        QVERIFY(!_model->isLoading());
        QCOMPARE(_model->query(), kNinth);
    }

    // Starting over empties the list at once.
    void loadStartsOver() {
        server().on("GET", kPrograms, [](const HttpFake::Request&) {
            auto reply = HttpFake::data(programs(20, QStringLiteral("p")));
            reply.delay = 50ms;
            return reply;
        });
        QSignalSpy settled(_model.get(), &EligibleProgramListModel::settled);
        _model->load(kSeventh);
        QTRY_COMPARE(settled.count(), 1);
        _model->fetchMore();
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(_model->rowCount(), 40);
        _model->reload();
        // No event loop runs between reload and these two checks, so the rows and the page number
        // have to be reset inside the call itself. Page 0 means that no page has arrived yet.
        QCOMPARE(_model->rowCount(), 0);
        QCOMPARE(_model->page(), 0);
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(_model->rowCount(), 20);
        // The third request asks for page 1 again, not for page 3.
        QCOMPARE(page(2), QStringLiteral("1"));
    }

    // A page with something other than programs in it fails as a whole.
    void entryThatIsNotAnObjectFailsThePage() {
        QJsonArray broken = programs(20, QStringLiteral("p"));
        // The other 19 entries are valid, so zero rows below shows that they are not kept either.
        broken.replace(4, QStringLiteral("p5"));
        server().onJson("GET", kPrograms, 200, QJsonObject{{QStringLiteral("data"), broken}});
        QSignalSpy settled(_model.get(), &EligibleProgramListModel::settled);
        _model->load(kSeventh);
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(_model->rowCount(), 0);
        QVERIFY(!_model->error().isEmpty());
    }
};

// The model needs an event loop for the answers but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestEligibleProgramListModel)
#include "tst_eligible_program_list_model.moc"
