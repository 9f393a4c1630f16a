// The live classroom page, driven by its widget names, with the other side of the class as a second client of the
// platform stand-in: the teacher's tools, the roster sheet, a student's rights and hand, the end of the session,
// leaving the window, and the observer.

#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/role_badge.h"
#include "core/components/ui/toast.h"
#include "core/i18n/app_translations.h"
#include "core/router/app_router.h"
#include "core/router/ui/router_view.h"
#include "core/utils/bidi_text.h"
#include "engine/channel_names.h"
#include "engine/engine.h"
#include "features/auth/state/auth_route_guard.h"
#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/board_painter.h"
#include "features/live_classroom/ui/live_classroom_board_stage.h"
#include "features/live_classroom/ui/live_classroom_controls.h"
#include "features/live_classroom/ui/live_classroom_roster_sheet.h"
#include "features/live_classroom/ui/live_classroom_screen.h"
#include "host/plugins/pdf/pdf_plugin.h"
#include "tests/live_classroom/classroom_participant.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_file_picker.h"
#include "tests/support/page_test.h"
#include "tests/support/pdf_samples.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

template <typename T = QWidget> T* named(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    if (!widget)
        qWarning() << "no widget named" << name;
    return widget;
}

bool shown(QWidget* root, const QString& name) {
    QWidget* widget = root->findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(root);
}

QString bannerText(QWidget* root, const QString& name) {
    auto* banner = root->findChild<ClassroomBanner*>(name);
    return banner && banner->isVisibleTo(root) ? banner->text() : QString();
}

} // namespace

class TestLiveClassroomScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    FakeDialogs _dialogs;
    FakeFilePicker _picker;

    struct Opened {
        std::unique_ptr<ClassroomParticipant> participant;
        std::unique_ptr<LiveClassroomScreen> page;
        int closed = 0;
        QStringList exits;
        QStringList notices;
    };

    std::unique_ptr<Opened> _open(Who who, bool withSession = true) {
        auto opened = std::make_unique<Opened>();
        opened->participant = std::make_unique<ClassroomParticipant>(_fixture->standin, who);
        LiveClassroomArgs args;
        args.subject = QStringLiteral("الرياضيات");
        args.teacherView = who == Who::teacher;
        args.ghost = who == Who::supervisor;
        if (withSession) {
            args.sessionId = kLiveSessionId;
            args.channelName = kLiveChannel;
        }
        LiveClassroomHooks hooks;
        Opened* raw = opened.get();
        hooks.closePage = [raw] { ++raw->closed; };
        hooks.exitAssessment = [raw](QString sessionId) { raw->exits.append(sessionId); };
        hooks.reportLessonViolation = [raw](QString subject) { raw->notices.append(subject); };
        // The host's PDF renderer, as the application has it.
        engine::Engine& engine = *opened->participant->client.engine;
        host::registerPdfPlugin(engine.registrarFor(engine::channels::plugins::pdf));
        opened->page = std::make_unique<LiveClassroomScreen>(*opened->participant->classroom, _dialogs, _picker,
                                                             engine.methodChannel(engine::channels::pdf), args, hooks);
        opened->page->resize(1280, 720);
        opened->page->show();
        return opened;
    }

    // What a page told the application around it.
    struct Told {
        int closed = 0;
        int began = 0;
        int ended = 0;
        QStringList entered;
        QStringList notices;
    };

    // A page of the class `sessionId` over an existing participant's classroom.
    LiveClassroomScreen* _pageOf(ClassroomParticipant& participant, Who who, Told& told,
                                 const QString& sessionId = kLiveSessionId, const QString& channel = kLiveChannel,
                                 QWidget* parent = nullptr) {
        LiveClassroomArgs args;
        args.subject = QStringLiteral("الرياضيات");
        args.teacherView = who == Who::teacher;
        args.ghost = who == Who::supervisor;
        args.sessionId = sessionId;
        args.channelName = channel;
        LiveClassroomHooks hooks;
        hooks.closePage = [&told] { ++told.closed; };
        hooks.entered = [&told](QString id) { told.entered.append(id); };
        hooks.beginMonitoring = [&told](QString) { ++told.began; };
        hooks.endMonitoring = [&told] { ++told.ended; };
        hooks.reportLessonViolation = [&told](QString subject) { told.notices.append(subject); };
        auto* page =
            new LiveClassroomScreen(*participant.classroom, _dialogs, _picker, std::nullopt, args, hooks, parent);
        page->resize(1280, 720);
        page->show();
        return page;
    }

private Q_SLOTS:
    void initTestCase() {
        usePageTheme();
        BottomSheet::setDefaultSlide(0ms);
    }
    void init() { _fixture = std::make_unique<StandinFixture>(); }
    void cleanup() { _fixture.reset(); }

    void withoutASessionTheBannerShowsAndNothingJoins() {
        auto opened = _open(Who::student, false);
        QTRY_COMPARE(opened->page->errorText(), QStringLiteral("لا توجد حصة فعلية مرتبطة. ابدأ الحصة من لوحتك أولاً."));
        QVERIFY(shown(opened->page.get(), QStringLiteral("classroomErrorBanner")));
        QVERIFY(awaitTask(_fixture->standin.requests(QStringLiteral("/rtc/token"))).isEmpty());
        QVERIFY(opened->participant->rtc.calls.isEmpty());
        keepPicture(opened->page.get(), QStringLiteral("classroom_no_session_ar"));
    }

    // The teacher's stage and tools: the mode chips, the pen, drawing, clearing, a PDF and its pages, all seen
    // by a student in the same class.
    void teacherToolsReachTheStudent() {
        auto opened = _open(Who::teacher);
        LiveClassroomScreen* page = opened->page.get();
        ClassroomParticipant student(_fixture->standin, Who::student);
        QTRY_VERIFY(opened->participant->rtc.joined);
        student.join(ClassroomRole::student);
        ClassroomProvider& s = *student.classroom;
        QTRY_COMPARE(opened->participant->classroom->roster().size(), 1);
        QVERIFY(shown(page, QStringLiteral("classroomModeBar")));
        QVERIFY(!shown(page, QStringLiteral("handButton")));
        QVERIFY(shown(page, QStringLiteral("micButton")) && shown(page, QStringLiteral("camButton")));

        // The whiteboard, with a red pen; the eraser goes off when a colour is chosen.
        QTest::mouseClick(named(page, QStringLiteral("modeChip_whiteboard")), Qt::LeftButton);
        QTRY_COMPARE(s.boardMode(), BoardMode::whiteboard);
        QVERIFY(named(page, QStringLiteral("modeChip_whiteboard"))->property("selected").toBool());
        QVERIFY(!named(page, QStringLiteral("modeChip_camera"))->property("selected").toBool());
        QTest::mouseClick(named(page, QStringLiteral("eraserButton")), Qt::LeftButton);
        QVERIFY(page->eraser());
        QTest::mouseClick(named(page, QStringLiteral("swatch_D32F2F")), Qt::LeftButton);
        QVERIFY(!page->eraser());
        QCOMPARE(page->penColour(), QStringLiteral("#D32F2F"));
        named<QSlider>(page, QStringLiteral("penWidthSlider"))->setValue(8);
        auto* board = named<BoardCanvas>(page, QStringLiteral("classroomWhiteboard"));
        const QRect surface = board->boardRect();
        QTest::mousePress(board, Qt::LeftButton, {}, surface.topLeft() + QPoint(20, 20));
        QTest::mouseMove(board, surface.center());
        QTest::mouseRelease(board, Qt::LeftButton, {}, surface.center());
        QTRY_COMPARE(s.strokes().size(), 1);
        QCOMPARE(s.strokes().first().hexColor, QStringLiteral("#D32F2F"));
        QCOMPARE(s.strokes().first().width, 8.0);
        // A tap is a dot: the same point twice.
        QTest::mouseClick(board, Qt::LeftButton, {}, surface.center());
        QTRY_COMPARE(s.strokes().size(), 2);
        QCOMPARE(s.strokes().at(1).points.size(), 4);
        keepPicture(page, QStringLiteral("classroom_teacher_whiteboard_ar"));

        // Clearing asks first; only a yes clears.
        _dialogs.setNextConfirm(false);
        QTest::mouseClick(named(page, QStringLiteral("clearBoardButton")), Qt::LeftButton);
        QTRY_COMPARE(_dialogs.asked.size(), 1);
        QCOMPARE(_dialogs.asked.last().title, QStringLiteral("مسح السبورة"));
        QCOMPARE(opened->participant->classroom->strokes().size(), 2);
        _dialogs.setNextConfirm(true);
        QTest::mouseClick(named(page, QStringLiteral("clearBoardButton")), Qt::LeftButton);
        QTRY_VERIFY(s.strokes().isEmpty());

        // A PDF from the file picker; the page turner follows the document's pages.
        QTest::mouseClick(named(page, QStringLiteral("modeChip_pdf")), Qt::LeftButton);
        QTRY_COMPARE(s.boardMode(), BoardMode::pdf);
        QVERIFY(!named(page, QStringLiteral("previousPageButton"))->isEnabled());
        QVERIFY(!named(page, QStringLiteral("nextPageButton"))->isEnabled());
        _picker.setNextFile(std::nullopt); // cancelled: nothing happens
        QTest::mouseClick(named(page, QStringLiteral("uploadPdfButton")), Qt::LeftButton);
        QTRY_COMPARE(_picker.asked.size(), 1);
        QCOMPARE(_picker.asked.first().requirements.extensions, QStringList{QStringLiteral("pdf")});
        QVERIFY(!opened->participant->classroom->pdfLoading());
        // Something that only looks like a PDF (here a pipe, which would block a plain read for ever) is refused
        // with a message naming it; nothing is uploaded.
        QTemporaryDir folder;
        const QString pipe = folder.filePath(QStringLiteral("pipe.pdf"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        _picker.setNextPaths({pipe});
        QTest::mouseClick(named(page, QStringLiteral("uploadPdfButton")), Qt::LeftButton);
        QTRY_COMPARE(_picker.asked.size(), 2);
        Toast* refusal = nullptr;
        QTRY_VERIFY((refusal = page->window()->findChild<Toast*>()));
        QCOMPARE(refusal->text(), FileRefusal(FileRefusal::Reason::notRegular, QStringLiteral("pipe.pdf")).message());
        QVERIFY(!s.pdfBytes());
        const QByteArray pdf = samplePdf(5);
        _picker.setNextFile(PickedFile{QStringLiteral("الكسور.pdf"), pdf.size(), pdf});
        QTest::mouseClick(named(page, QStringLiteral("uploadPdfButton")), Qt::LeftButton);
        // A second press while the chosen file is still being checked opens no second picker.
        QTest::mouseClick(named(page, QStringLiteral("uploadPdfButton")), Qt::LeftButton);
        QTRY_COMPARE(s.pdfBytes(), std::optional<QByteArray>(pdf));
        QCOMPARE(_picker.asked.size(), 3);
        // The renderer reports the document's five pages.
        QTRY_COMPARE(page->pdfPageCount(), 5);
        QCOMPARE(named<ClassroomPdfStage>(page, QStringLiteral("classroomPdfStage"))->showing(),
                 QStringLiteral("document"));
        QCOMPARE(named<QLabel>(page, QStringLiteral("pageCounter"))->text(), QStringLiteral("1 / 5"));
        QVERIFY(!named(page, QStringLiteral("previousPageButton"))->isEnabled());
        QVERIFY(named(page, QStringLiteral("nextPageButton"))->isEnabled());
        // In Arabic the previous page is to the right: its chevron points right, the next one's left.
        QCOMPARE(named<QToolButton>(page, QStringLiteral("previousPageButton"))->text(),
                 QStringLiteral("chevron_right"));
        QCOMPARE(named<QToolButton>(page, QStringLiteral("nextPageButton"))->text(), QStringLiteral("chevron_left"));
        QTest::mouseClick(named(page, QStringLiteral("nextPageButton")), Qt::LeftButton);
        QTRY_COMPARE(s.pdfPage(), 2);
        QVERIFY(named(page, QStringLiteral("previousPageButton"))->isEnabled());
        QTRY_COMPARE(named<PdfBytesView>(page, QStringLiteral("pdfStageView"))->shownPage(), 2);
        keepPicture(page, QStringLiteral("classroom_teacher_pdf_ar"));

        // The microphone button switches the own microphone off.
        QTest::mouseClick(named(page, QStringLiteral("micButton")), Qt::LeftButton);
        QTRY_VERIFY(!opened->participant->classroom->micOn());
        QVERIFY(!opened->participant->rtc.audioOn);
        QTest::mouseClick(named(page, QStringLiteral("modeChip_camera")), Qt::LeftButton);
        QTRY_COMPARE(s.boardMode(), BoardMode::camera);
        QVERIFY(named<VideoTile>(page, QStringLiteral("teacherTile"))->micOffShown());
        keepPicture(page, QStringLiteral("classroom_teacher_camera_ar"));
    }

    void rosterSheetShowsHandsAndGivesRights() {
        auto opened = _open(Who::teacher);
        LiveClassroomScreen* page = opened->page.get();
        QTRY_VERIFY(opened->participant->rtc.joined);
        QTRY_VERIFY(opened->participant->classroom->sessionId().has_value());
        ClassroomParticipant student(_fixture->standin, Who::student);
        student.join(ClassroomRole::student);
        student.classroom->raiseHand();
        QTRY_VERIFY(shown(page, QStringLiteral("rosterBadge")));
        QCOMPARE(named<CountBadge>(page, QStringLiteral("rosterBadge"))->text(), QStringLiteral("1"));

        QTest::mouseClick(named(page, QStringLiteral("rosterButton")), Qt::LeftButton);
        BottomSheet* sheet = page->rosterSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->content()->inherits("LiveClassroomRosterSheet"));
        QCOMPARE(sheet->fraction(), 0.6);
        QCOMPARE(named<QLabel>(sheet, QStringLiteral("rosterHeading"))->text(), QStringLiteral("الطلاب في الحصة (1)"));
        QVERIFY(shown(sheet, QStringLiteral("rosterRaisedText")));
        keepPicture(page, QStringLiteral("classroom_teacher_roster_ar"));

        QTest::mouseClick(named(sheet, QStringLiteral("micToggle_") + kStudentUserId), Qt::LeftButton);
        QTRY_VERIFY(student.classroom->micGranted());
        // The grant answered the hand; the row now offers to stop the student.
        QTRY_VERIFY(shown(sheet, QStringLiteral("revoke_") + kStudentUserId));
        QVERIFY(!shown(page, QStringLiteral("rosterBadge")));
        QTest::mouseClick(named(sheet, QStringLiteral("revoke_") + kStudentUserId), Qt::LeftButton);
        QTRY_VERIFY(!student.classroom->micGranted());
        // "Camera for all" keeps each student's microphone right as the roster last said: wait until the
        // teacher's roster has heard of the revoke.
        QTRY_VERIFY(!opened->participant->classroom->roster().first().micGranted);
        QTest::mouseClick(named(sheet, QStringLiteral("grantAllCamButton")), Qt::LeftButton);
        QTRY_VERIFY(student.classroom->camGranted());
        QVERIFY(!student.classroom->micGranted());

        sheet->setFraction(0.95);
        QCOMPARE(sheet->fraction(), 0.9);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!page->rosterSheet());

        // With the sheet open and the focus back on the page (a mode chip clicked above the sheet), Esc closes
        // the sheet and nothing else: the class is not left.
        QTest::mouseClick(named(page, QStringLiteral("rosterButton")), Qt::LeftButton);
        QVERIFY(page->rosterSheet());
        auto* chip = named<QPushButton>(page, QStringLiteral("modeChip_camera"));
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Escape);
        QTRY_VERIFY(!page->rosterSheet());
        QCOMPARE(opened->closed, 0);
        QVERIFY(opened->participant->classroom->sessionId().has_value());
        QTest::keyClick(chip, Qt::Key_Escape);
        QCOMPARE(opened->closed, 1);
    }

    // A student's page: the rights banner and the hand, leaving the window once per opening, and the end of
    // the session, which leaves the class and hands over to the exit assessment once.
    void studentFollowsRightsAndTheEnd() {
        ClassroomParticipant teacher(_fixture->standin, Who::teacher);
        teacher.join(ClassroomRole::teacher);
        auto opened = _open(Who::student);
        LiveClassroomScreen* page = opened->page.get();
        ClassroomProvider& s = *opened->participant->classroom;
        QTRY_COMPARE(teacher.classroom->roster().size(), 1);
        QVERIFY(!shown(page, QStringLiteral("classroomModeBar")));
        QVERIFY(!shown(page, QStringLiteral("classroomToolsBar")));
        QVERIFY(!shown(page, QStringLiteral("micButton")));
        auto* hand = named<ControlButton>(page, QStringLiteral("handButton"));
        QVERIFY(hand->isVisibleTo(page));
        QCOMPARE(hand->label(), QStringLiteral("طلب مشاركة"));
        QTest::mouseClick(hand, Qt::LeftButton);
        QTRY_COMPARE(teacher.classroom->raisedHandsCount(), 1);
        QCOMPARE(hand->label(), QStringLiteral("إنزال اليد"));

        awaitTask(teacher.classroom->grantSpeaker(kStudentUserId, true, true));
        QTRY_COMPARE(bannerText(page, QStringLiteral("classroomRightsBanner")),
                     QStringLiteral("سمح لك المدرس بالتحدث وإظهار الكاميرا"));
        QVERIFY(!hand->isVisibleTo(page));
        keepPicture(page, QStringLiteral("classroom_student_granted_ar"));
        awaitTask(teacher.classroom->revokeSpeaker(kStudentUserId));
        QTRY_VERIFY(hand->isVisibleTo(page));
        QVERIFY(bannerText(page, QStringLiteral("classroomRightsBanner")).isEmpty());

        // Leaving the window: one notice and one report for the whole opening.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(opened->notices, QStringList{QStringLiteral("الرياضيات")});
        QTRY_COMPARE(teacher.classroom->violations().size(), 1);
        QTRY_COMPARE(bannerText(page, QStringLiteral("classroomViolationBanner")), QString());
        QCOMPARE(awaitTask(_fixture->standin.requests(QStringLiteral("/monitoring/violations"))).size(), 1);

        // The end of the session: left, and the exit assessment once, whatever follows.
        QJsonObject end;
        end.insert(QStringLiteral("sessionId"), kLiveSessionId);
        awaitTask(_fixture->standin.control("POST", QStringLiteral("/sessions/end"), end));
        QTRY_COMPARE(opened->exits, QStringList{kLiveSessionId});
        QVERIFY(!s.sessionId());
        QVERIFY(opened->participant->rtc.calls.contains(QStringLiteral("leaveChannel")));
        Q_EMIT s.changed();
        QCOMPARE(opened->exits.size(), 1);
        QCOMPARE(opened->closed, 0);
    }

    void teacherSeesViolationsAndStaysAtTheEnd() {
        auto opened = _open(Who::teacher);
        LiveClassroomScreen* page = opened->page.get();
        QTRY_VERIFY(opened->participant->classroom->sessionId().has_value() && opened->participant->rtc.joined);
        ClassroomParticipant student(_fixture->standin, Who::student);
        student.join(ClassroomRole::student);
        QTRY_COMPARE(opened->participant->classroom->roster().size(), 1);
        awaitTask(student.classroom->reportViolation(kLiveSessionId, QStringLiteral("العلوم")));
        awaitTask(student.classroom->reportViolation(kLiveSessionId, QStringLiteral("الرياضيات")));
        QTRY_COMPARE(bannerText(page, QStringLiteral("classroomViolationBanner")),
                     QStringLiteral("تنبيه: مخالفة (") + isolate(QStringLiteral("الرياضيات")) +
                         QStringLiteral(") - عدد المخالفات 2"));
        // The teacher leaves the window freely.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(opened->notices.isEmpty());
        // The end of the session does not move the teacher.
        QJsonObject end;
        end.insert(QStringLiteral("sessionId"), kLiveSessionId);
        awaitTask(_fixture->standin.control("POST", QStringLiteral("/sessions/end"), end));
        QTRY_VERIFY(opened->participant->classroom->sessionEnded());
        QVERIFY(opened->exits.isEmpty());
        QVERIFY(opened->participant->classroom->sessionId().has_value());
        // Leaving: the class is left and the page closes.
        QTest::mouseClick(named(page, QStringLiteral("leaveButton")), Qt::LeftButton);
        QCOMPARE(opened->closed, 1);
        QTRY_VERIFY(!opened->participant->classroom->sessionId());
    }

    void observerSeesNoControlButLeave() {
        ClassroomParticipant teacher(_fixture->standin, Who::teacher);
        teacher.join(ClassroomRole::teacher);
        teacher.classroom->setBoardMode(BoardMode::whiteboard);
        auto opened = _open(Who::supervisor);
        LiveClassroomScreen* page = opened->page.get();
        QTRY_COMPARE(opened->participant->classroom->boardMode(), BoardMode::whiteboard);
        QVERIFY(page->findChild<RoleBadge*>(QStringLiteral("ghostBadge")));
        for (const char* name :
             {"classroomModeBar", "classroomToolsBar", "micButton", "camButton", "handButton", "rosterButton"})
            QVERIFY2(!shown(page, QString::fromLatin1(name)), name);
        QVERIFY(shown(page, QStringLiteral("leaveButton")));
        QVERIFY(!opened->participant->rtc.audioOn && !opened->participant->rtc.videoOn);
        QVERIFY(opened->participant->rtc.callsOf(QStringLiteral("setBroadcaster")).isEmpty());
        keepPicture(page, QStringLiteral("classroom_observer_ar"));
        // Leaving the window is not watched for an observer.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(opened->notices.isEmpty());
    }

    // A student joining late gets a full board in the join's snapshot: the page shows it whole (drawn over a few
    // turns of the event loop), in Arabic and in English.
    void lateStudentGetsALargeBoard() {
        auto teacher = _open(Who::teacher);
        ClassroomProvider& t = *teacher->participant->classroom;
        QTRY_VERIFY(t.sessionId().has_value() && t.pendingWork() == 0);
        QTest::mouseClick(named(teacher->page.get(), QStringLiteral("modeChip_whiteboard")), Qt::LeftButton);
        static const char* const colours[] = {"#000000", "#D32F2F", "#1565C0", "#2E7D32", "#F9A825"};
        constexpr int kStrokes = 600;
        for (int i = 0; i < kStrokes; ++i) {
            BoardStroke stroke;
            stroke.id = QString::number(i);
            stroke.hexColor = QString::fromLatin1(colours[i % 5]);
            stroke.width = 2 + i % 6;
            double x = ((i * 37) % 100) / 100.0, y = ((i * 53) % 100) / 100.0;
            for (int p = 0; p < 50; ++p) {
                x = std::clamp(x + ((p * 7 + i) % 11 - 5) / 400.0, 0.0, 1.0);
                y = std::clamp(y + ((p * 5 + i) % 9 - 4) / 300.0, 0.0, 1.0);
                stroke.points << x << y;
            }
            t.addStroke(stroke);
        }
        QTRY_VERIFY(t.pendingWork() == 0);

        auto student = _open(Who::student);
        ClassroomProvider& s = *student->participant->classroom;
        QTRY_COMPARE_WITH_TIMEOUT(s.strokes().size(), kStrokes, 20000);
        QCOMPARE(s.boardMode(), BoardMode::whiteboard);
        auto* board = named<BoardCanvas>(student->page.get(), QStringLiteral("classroomWhiteboard"));
        QTRY_VERIFY(board->isVisible() && board->pictureReady());
        // Inside its rounded corners the board shows what drawing every stroke from scratch gives.
        const QRect surface = board->boardRect();
        QImage expected(surface.size(), QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            BoardPainter::paint(painter, surface.size(), s.strokes());
        }
        const QRect inner = QRect(QPoint(0, 0), surface.size()).adjusted(24, 24, -24, -24);
        QCOMPARE(board->grab(surface).toImage().convertToFormat(QImage::Format_RGB32).copy(inner),
                 expected.copy(inner));
        keepPicture(student->page.get(), QStringLiteral("classroom_student_large_board_ar"));

        AppTranslations translations;
        translations.apply(QStringLiteral("en"), false);
        usePageTheme(QStringLiteral("en"));
        QTRY_VERIFY(board->pictureReady());
        keepPicture(student->page.get(), QStringLiteral("classroom_student_large_board_en"));
        translations.apply(QStringLiteral("ar"), true);
        usePageTheme();
    }

    // A page removed by navigation (here the redirect after the session expired) leaves its class: the camera
    // and microphone go off, the media room, the channel and the renewal timer with them.
    void aPageRemovedBySessionExpiryLeavesTheClass() {
        ClassroomParticipant teacher(_fixture->standin, Who::teacher);
        Told told;
        std::unique_ptr<AppRouter> router = buildAppRouter(teacher.auth);
        RouterView view(*router);
        view.setBuilder(QStringLiteral("/classroom/:subject"), [&](const RouteMatch&, QWidget* parent) -> QWidget* {
            return _pageOf(teacher, Who::teacher, told, kLiveSessionId, kLiveChannel, parent);
        });
        view.resize(1280, 720);
        view.show();
        router->push(QStringLiteral("/classroom/math?teacherView=true"));
        ClassroomProvider& c = *teacher.classroom;
        QTRY_VERIFY(c.inClass(c.visitSerial()));
        QCOMPARE(told.entered, QStringList{kLiveSessionId});
        QVERIFY(teacher.rtc.audioOn && teacher.rtc.videoOn);
        QVERIFY(teacher.socket->hasSocket());
        QPointer<QWidget> page = view.currentPage();
        QVERIFY(qobject_cast<LiveClassroomScreen*>(page.data()));

        awaitTask(teacher.auth.handleSessionExpired());
        QTRY_VERIFY(!page);
        QTRY_VERIFY(!c.sessionId());
        QVERIFY(c.left());
        QVERIFY(!teacher.rtc.audioOn && !teacher.rtc.videoOn);
        QVERIFY(teacher.rtc.calls.contains(QStringLiteral("leaveChannel")));
        QVERIFY(!teacher.socket->hasSocket());
        QCOMPARE(told.closed, 0);
    }

    // A page that goes after a newer page has joined (a replaced stack builds the new page first) leaves only
    // its own class.
    void aPageThatGoesLateLeavesOnlyItsOwnClass() {
        ClassroomParticipant student(_fixture->standin, Who::student);
        ClassroomProvider& c = *student.classroom;
        Told toldA, toldB;
        std::unique_ptr<LiveClassroomScreen> pageA(_pageOf(student, Who::student, toldA));
        QTRY_VERIFY(pageA->inClass());
        std::unique_ptr<LiveClassroomScreen> pageB(
            _pageOf(student, Who::student, toldB, kOtherSessionId, kOtherChannel));
        QTRY_VERIFY(pageB->inClass());
        pageA.reset();
        QTRY_COMPARE(c.pendingWork(), 0);
        QVERIFY(pageB->inClass());
        QCOMPARE(c.sessionId(), std::optional<QString>(kOtherSessionId));
        QVERIFY(student.socket->hasSocket());
        QCOMPARE(toldA.began, 1);
        QCOMPARE(toldA.ended, 1);
        QCOMPARE(toldB.ended, 0);
        // B's end of session is B's own.
        QJsonObject end;
        end.insert(QStringLiteral("sessionId"), kOtherSessionId);
        awaitTask(_fixture->standin.control("POST", QStringLiteral("/sessions/end"), end));
        QTRY_COMPARE(toldB.closed, 1);
        QTRY_VERIFY(!c.sessionId());
    }

    // The server's end of class A never closes class B: the page of B opened after A ended stays open.
    void anEndedClassDoesNotCloseTheNext() {
        ClassroomParticipant student(_fixture->standin, Who::student);
        ClassroomProvider& c = *student.classroom;
        Told toldA;
        std::unique_ptr<LiveClassroomScreen> pageA(_pageOf(student, Who::student, toldA));
        QTRY_VERIFY(pageA->inClass());
        QJsonObject end;
        end.insert(QStringLiteral("sessionId"), kLiveSessionId);
        awaitTask(_fixture->standin.control("POST", QStringLiteral("/sessions/end"), end));
        QTRY_COMPARE(toldA.closed, 1);
        QTRY_VERIFY(!c.sessionId());
        pageA.reset();

        Told toldB;
        // The teacher is there when the student arrives, so presence comes in while B's join runs.
        student.rtc.setPresent({1001, 1002}, false);
        std::unique_ptr<LiveClassroomScreen> pageB(
            _pageOf(student, Who::student, toldB, kOtherSessionId, kOtherChannel));
        QTRY_VERIFY(pageB->inClass());
        QTRY_COMPARE(c.pendingWork(), 0);
        QVERIFY(!pageB->endHandled());
        QCOMPARE(toldB.closed, 0);
        QVERIFY(c.sessionId().has_value());
    }

    // A student is watched for leaving the window only once inside the class: a refused join, or one still
    // under way, counts nothing and reports nothing.
    void aStudentOutsideTheClassIsNotMonitored_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused (room full)") << true;
        QTest::newRow("still joining") << false;
    }
    void aStudentOutsideTheClassIsNotMonitored() {
        QFETCH(bool, refused);
        ClassroomParticipant student(_fixture->standin, Who::student);
        if (refused) {
            QJsonObject capacity;
            capacity.insert(QStringLiteral("sessionId"), kLiveSessionId);
            capacity.insert(QStringLiteral("capacity"), 0);
            awaitTask(_fixture->standin.control("POST", QStringLiteral("/sessions/capacity"), capacity));
        } else {
            student.rtc.holdJoin();
        }
        Told told;
        std::unique_ptr<LiveClassroomScreen> page(_pageOf(student, Who::student, told));
        if (refused)
            QTRY_VERIFY(!page->errorText().isEmpty());
        else
            QTRY_COMPARE(student.rtc.callsOf(QStringLiteral("joinChannel")).size(), 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(told.notices.isEmpty());
        QCOMPARE(told.began, 0);
        QVERIFY(told.entered.isEmpty());
        QVERIFY(!page->inClass());
        // Leaving the page ends the unfinished join too.
        page.reset();
        if (!refused)
            student.rtc.releaseJoin();
        QTRY_COMPARE(student.classroom->pendingWork(), 0);
        QVERIFY(!student.classroom->sessionId());
        QCOMPARE(told.ended, 0);
        QVERIFY(awaitTask(_fixture->standin.requests(QStringLiteral("/monitoring/violations"))).isEmpty());
    }

    // Without audio and video (a media server that cannot be reached) the class goes on and the page says so.
    void aMediaServerDownIsShownAndTheClassGoesOn() {
        ClassroomParticipant student(_fixture->standin, Who::student);
        student.rtc.failNext(QStringLiteral("joinChannel"),
                             std::make_exception_ptr(RtcException(RtcException::Kind::unreachable,
                                                                  QStringLiteral("nothing listens there"))));
        Told told;
        std::unique_ptr<LiveClassroomScreen> page(_pageOf(student, Who::student, told));
        QTRY_VERIFY(page->inClass());
        QCOMPARE(bannerText(page.get(), QStringLiteral("classroomMediaBanner")),
                 QStringLiteral("تعذّر الاتصال بالصوت والصورة، وتستمر الحصة بدونهما."));
        QVERIFY(page->errorText().isEmpty());
        QCOMPARE(told.began, 1);
        keepPicture(page.get(), QStringLiteral("classroom_student_media_down_ar"));
    }

    // The same pages in English, left to right, for the pictures and the texts.
    void englishPages() {
        AppTranslations translations;
        translations.apply(QStringLiteral("en"), false);
        usePageTheme(QStringLiteral("en"));
        auto opened = _open(Who::teacher);
        LiveClassroomScreen* page = opened->page.get();
        QTRY_VERIFY(opened->participant->classroom->sessionId().has_value() &&
                    opened->participant->classroom->pendingWork() == 0);
        QCOMPARE(named<QPushButton>(page, QStringLiteral("modeChip_whiteboard"))->text(), QStringLiteral("Whiteboard"));
        QTest::mouseClick(named(page, QStringLiteral("modeChip_whiteboard")), Qt::LeftButton);
        keepPicture(page, QStringLiteral("classroom_teacher_whiteboard_en"));
        QTest::mouseClick(named(page, QStringLiteral("modeChip_pdf")), Qt::LeftButton);
        keepPicture(page, QStringLiteral("classroom_teacher_pdf_en"));
        QTest::mouseClick(named(page, QStringLiteral("rosterButton")), Qt::LeftButton);
        keepPicture(page, QStringLiteral("classroom_teacher_roster_en"));
        auto student = _open(Who::student);
        QTRY_VERIFY(student->participant->classroom->sessionId().has_value() &&
                    student->participant->classroom->pendingWork() == 0);
        keepPicture(student->page.get(), QStringLiteral("classroom_student_en"));
        translations.apply(QStringLiteral("ar"), true);
        usePageTheme();
    }
};

QTEST_MAIN(TestLiveClassroomScreen)
#include "tst_live_classroom_screen.moc"
