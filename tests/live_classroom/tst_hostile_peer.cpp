// A student's class page against a hostile or broken peer: the stand-in plays a teacher's client or server gone
// wrong (the widest and longest strokes, a snapshot and a message of the largest sizes, rosters of absurd length
// or repeating one media id, twenty PDFs whose downloads never end). Whatever arrives, the window's event loop is
// never held for more than a few frames and memory stays bounded; the class itself goes on.

#include "core/components/ui/bottom_sheet.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/live_classroom_screen.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/live_classroom/classroom_participant.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_file_picker.h"
#include "tests/support/page_test.h"
#include "tests/support/stall_meter.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The longest the loop may be held by one hostile item: three frames in an optimised build. The test build runs
// under AddressSanitizer and UndefinedBehaviorSanitizer, which make this code about four times slower, so the
// budget there is scaled by the same factor.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kSanitizerSlowdown = 4;
#else
constexpr qint64 kSanitizerSlowdown = 1;
#endif
constexpr qint64 kMaxStallMs = 50 * kSanitizerSlowdown;
// What one hostile item may add to the process at most (the newest PDF download is bounded by the file cap).
constexpr double kMaxGrowthMiB = 160;

QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestHostilePeer : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    FakeDialogs _dialogs;
    FakeFilePicker _picker;
    std::unique_ptr<ClassroomParticipant> _student;
    std::unique_ptr<LiveClassroomScreen> _page;
    int _sentinels = 0;

    Standin& standin() { return _fixture->standin; }
    ClassroomProvider& classroom() { return *_student->classroom; }

    QJsonValue control(const QByteArray& method, const QString& route, QJsonObject body = {}) {
        return awaitTask(standin().control(method, route, std::move(body)));
    }
    void push(const QString& event, const QJsonObject& payload) {
        control("POST", QStringLiteral("/sessions/push"),
                QJsonObject{{QStringLiteral("userId"), kStudentUserId},
                            {QStringLiteral("event"), event},
                            {QStringLiteral("payload"), payload}});
    }
    bool hasStroke(const QString& id) {
        const StrokeList& strokes = classroom().strokes();
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            if (strokes.at(i).id == id)
                return true;
        }
        return false;
    }
    // A small ordinary stroke after the hostile item: once it is on the board, everything sent before it has been
    // handled (the channel keeps the order). Sent again while the link is being made anew after a refused message.
    bool sentinelArrives() {
        const QString id = QStringLiteral("sentinel-%1").arg(++_sentinels);
        const QJsonObject stroke{{QStringLiteral("id"), id},
                                 {QStringLiteral("color"), QStringLiteral("#1565C0")},
                                 {QStringLiteral("width"), 4},
                                 {QStringLiteral("points"), QJsonArray{0.1, 0.1, 0.9, 0.9}}};
        for (int attempt = 0; attempt < 20; ++attempt) {
            push(QStringLiteral("board:stroke"), QJsonObject{{QStringLiteral("strokes"), QJsonArray{stroke}}});
            if (QTest::qWaitFor([&] { return hasStroke(id); }, 1500))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        usePageTheme();
        BottomSheet::setDefaultSlide(0ms);
    }

    // A student in the demo class, on the whiteboard stage, in a window of the usual size.
    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _student = std::make_unique<ClassroomParticipant>(_fixture->standin, Who::student);
        engine::Engine& engine = *_student->client.engine;
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        LiveClassroomArgs args;
        args.subject = QStringLiteral("الرياضيات");
        args.sessionId = kLiveSessionId;
        args.channelName = kLiveChannel;
        _page = std::make_unique<LiveClassroomScreen>(
            classroom(), _dialogs, _picker, engine.methodChannel(engine::channels::pdf), args, LiveClassroomHooks{});
        _page->resize(1280, 720);
        _page->show();
        QTRY_VERIFY_WITH_TIMEOUT(_page->inClass(), 20000);
        push(QStringLiteral("board:mode"), QJsonObject{{QStringLiteral("mode"), QStringLiteral("whiteboard")}});
        QTRY_COMPARE(classroom().boardMode(), BoardMode::whiteboard);
    }
    void cleanup() {
        _page.reset();
        _student.reset();
        _fixture.reset();
    }

    void hostileItemsKeepThePageResponsive_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("the widest stroke") << QByteArray(R"({"kind":"stroke","width":1e9,"points":200})");
        QTest::newRow("the longest stroke") << QByteArray(R"({"kind":"stroke","width":16,"points":100000})");
        QTest::newRow("a hundred of the largest strokes allowed")
            << QByteArray(R"({"kind":"stroke","width":48,"points":2000,"count":100})");
        QTest::newRow("a snapshot of 5,000 strokes") << QByteArray(R"({"kind":"snapshot","strokes":5000,"points":50})");
        QTest::newRow("a snapshot past the message limit")
            << QByteArray(R"({"kind":"snapshot","strokes":10,"points":50,"bytes":67108864})");
        QTest::newRow("a roster of absurd length") << QByteArray(R"({"kind":"roster","entries":200000})");
        QTest::newRow("a roster repeating one media id")
            << QByteArray(R"({"kind":"roster","entries":5000,"sameUid":true})");
    }
    void hostileItemsKeepThePageResponsive() {
        QFETCH(QByteArray, request);
        QJsonObject body = object(request);
        body.insert(QStringLiteral("userId"), kStudentUserId);
        auto* canvas = _page->findChild<BoardCanvas*>();
        QVERIFY(canvas);
        const double before = StallMeter::residentMiB();

        StallMeter meter;
        meter.start();
        control("POST", QStringLiteral("/sessions/hostile"), body);
        QVERIFY2(sentinelArrives(), "the class stopped taking events after the hostile item");
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->rebuilding(), 30000);
        meter.stop();
        qInfo("longest stall %lld ms (budget %lld), memory %+.1f MiB", meter.longestStallMs(), kMaxStallMs,
              StallMeter::residentMiB() - before);

        QVERIFY2(meter.longestStallMs() <= kMaxStallMs,
                 qPrintable(QStringLiteral("the window was held for %1 ms").arg(meter.longestStallMs())));
        const double growth = StallMeter::residentMiB() - before;
        QVERIFY2(growth < kMaxGrowthMiB, qPrintable(QStringLiteral("memory grew by %1 MiB").arg(growth)));
        QVERIFY(classroom().roster().size() <= ClassRoomState::kRosterKept);
    }

    // Twenty board:pdf events whose downloads never end: each supersedes the one before, so one download at most
    // runs at a time, and that one stops at the file limit with a message, never holding more than it allows.
    void endlessDownloadsAreSupersededAndBounded() {
        const double before = StallMeter::residentMiB();
        StallMeter meter;
        meter.start();
        control("POST", QStringLiteral("/sessions/hostile"),
                QJsonObject{{QStringLiteral("userId"), kStudentUserId},
                            {QStringLiteral("kind"), QStringLiteral("endlessPdf")},
                            {QStringLiteral("sessionId"), kLiveSessionId},
                            {QStringLiteral("count"), 20}});
        QTRY_VERIFY_WITH_TIMEOUT(classroom().pdfError().has_value(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(control("GET", QStringLiteral("/sessions/endless-material"))
                                      .toObject()
                                      .value(QStringLiteral("open"))
                                      .toInt(),
                                  0, 10000);
        meter.stop();

        QVERIFY(!classroom().pdfLoading());
        QVERIFY(!classroom().pdfBytes().has_value());
        QVERIFY2(meter.longestStallMs() <= kMaxStallMs,
                 qPrintable(QStringLiteral("the window was held for %1 ms").arg(meter.longestStallMs())));
        const double growth = StallMeter::residentMiB() - before;
        QVERIFY2(growth < kMaxGrowthMiB, qPrintable(QStringLiteral("memory grew by %1 MiB").arg(growth)));
        // The class goes on.
        QVERIFY(sentinelArrives());
    }
};

QTEST_MAIN(TestHostilePeer)
#include "tst_hostile_peer.moc"
