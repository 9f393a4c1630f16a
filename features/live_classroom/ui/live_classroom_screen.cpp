/*
 * Runs one visit to a live class as a page: it joins, mirrors the class's state in banners,
 * stages, tiles and controls, and leaves exactly when the page is done with it. The first show
 * event starts _open(), which joins and keeps the visit's number; from then on the provider's
 * changed signal leads through _onClassChanged() to _sync(), while user actions go to the provider
 * and come back as state. _closed marks a finished page and _left a class already given up. Both
 * are checked after waits and before leaving, since the page can go away while a coroutine is
 * suspended.
 */
#include "features/live_classroom/ui/live_classroom_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/dialogs.h"
#include "core/components/ui/file_picker.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/role_badge.h"
#include "core/components/ui/toast.h"
#include "core/components/ui/upload_progress.h"
#include "core/observers/focus_monitor_observer.h"
#include "core/utils/bidi_text.h"
#include "core/utils/error_text.h"
#include "core/utils/json_text.h"
#include "features/live_classroom/ui/board_canvas.h"
#include "features/live_classroom/ui/live_classroom_board_stage.h"
#include "features/live_classroom/ui/live_classroom_controls.h"
#include "features/live_classroom/ui/live_classroom_roster_sheet.h"
#include "features/live_classroom/ui/live_classroom_tool_bar.h"
#include "features/live_classroom/ui/live_video_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kOverlayWidth = 96;
constexpr int kOverlayHeight = 72;
constexpr int kOverlayMargin = 8;
// The row inside has a margin of 4 above and below, which leaves 96 for the tiles.
constexpr int kStripHeight = 104;
constexpr int kStripTileWidth = 132;

// The navy ground of the page body.
class NavyBody : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), classroomcolors::navy);
    }
};

// A stage: its content fills it (optionally on a rounded dark ground), and the teacher tile lies over it, small,
// 8 from the left and bottom edges.
class OverlayStage : public QWidget {
public:
    // Both widgets become children of the stage, which places them by hand in resizeEvent(); there
    // is no layout to do it.
    OverlayStage(QWidget* content, VideoTile* overlay, bool darkGround)
        : _content(content)
        , _overlay(overlay)
        , _dark(darkGround) {
        content->setParent(this);
        overlay->setParent(this);
        overlay->setFixedSize(kOverlayWidth, kOverlayHeight);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // On a stage of 400 by 300 the content gets 384 by 284 at (8, 8), and the small tile
        // stands at y = 300 - 72 - 8 = 220. The tile is raised because it overlaps the content.
        _content->setGeometry(rect().adjusted(8, 8, -8, -8));
        _overlay->move(kOverlayMargin, height() - kOverlayHeight - kOverlayMargin);
        _overlay->raise();
    }
    void paintEvent(QPaintEvent*) override {
        if (!_dark)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The ground is inset by 4 and the content by 8, so a dark rim 4 wide shows around the
        // content.
        path.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 14, 14);
        painter.fillPath(path, classroomcolors::stageGrey);
    }

private:
    QWidget* _content;
    VideoTile* _overlay;
    bool _dark;
};

// Style rules that depend on a dynamic property are not applied again when the property changes;
// taking the style off and putting it back makes them take effect.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Built outside the coroutines (g++ 12 mishandles braced lists inside them).
// What the class's material may be: a PDF by name and by content, no larger than the server takes.
PickRequest pdfRequest(const QString& title) {
    PickRequest request;
    request.title = title;
    request.requirements.extensions = {QStringLiteral("pdf")};
    request.requirements.mimeTypes = {QString::fromLatin1(ClassroomProvider::kPdfMime)};
    request.requirements.maxBytes = ClassroomProvider::kPdfMaxBytes;
    return request;
}

} // namespace

QString LiveClassroomScreen::_pickTitle() {
    return tr("رفع PDF");
}

QString LiveClassroomScreen::_mediaMissingText() {
    return tr("تعذّر الاتصال بالصوت والصورة، وتستمر الحصة بدونهما.");
}

QString LiveClassroomScreen::_missingSessionText() {
    return tr("لا توجد حصة فعلية مرتبطة. ابدأ الحصة من لوحتك أولاً.");
}

// The classroom, dialogs and picker are held by reference and must outlive the page. The base
// class reads args.subject before args is moved into _args, since bases are initialised ahead of
// members.
LiveClassroomScreen::LiveClassroomScreen(ClassroomProvider& classroom, Dialogs& dialogs, FilePicker& picker,
                                         std::optional<engine::MethodChannel> pdf, LiveClassroomArgs args,
                                         LiveClassroomHooks hooks, QWidget* parent)
    : PageScaffold(args.subject, parent)
    , _classroom(classroom)
    , _dialogs(dialogs)
    , _picker(picker)
    , _args(std::move(args))
    , _hooks(std::move(hooks))
    , _pdfChannel(std::move(pdf)) {
    setObjectName(QStringLiteral("LiveClassroomScreen"));
    setBackAction([this] { leave(); });
    if (_args.ghost) {
        _ghostBadge = new RoleBadge(QString(), classroomcolors::gold);
        _ghostBadge->setObjectName(QStringLiteral("ghostBadge"));
        addTitleBarWidget(_ghostBadge);
    }
    // The roster button and its badge exist only in the teacher's view, so code that uses them
    // elsewhere checks for null first.
    if (_args.teacherView) {
        _rosterButton = new QToolButton;
        _rosterButton->setObjectName(QStringLiteral("rosterButton"));
        _rosterButton->setFont(materialicons::font(24));
        _rosterButton->setText(QStringLiteral("groups"));
        _rosterButton->setAutoRaise(true);
        _rosterButton->setCursor(Qt::PointingHandCursor);
        connect(_rosterButton, &QToolButton::clicked, this, &LiveClassroomScreen::_openRoster);
        _rosterBadge = new CountBadge(_rosterButton);
        _rosterBadge->setObjectName(QStringLiteral("rosterBadge"));
        // Installed after the badge is made, because eventFilter() moves the badge without
        // checking it.
        _rosterButton->installEventFilter(this);
        addTitleBarWidget(_rosterButton);
    }
    // Must come before _retranslate() and _sync(), which write to the widgets made here.
    setBody(_buildBody());

    // Leaving the window is watched from the start, before any other work; it counts only for a student who
    // has got into the class (a refused or unfinished join is not watched).
    _focusMonitor =
        new FocusMonitorObserver([this] { return _args.monitorMode() != SessionMonitorMode::none && inClass(); },
                                 [this] { onFocusViolation(); }, this);
    _focusMonitor->start();
    _retranslate();
    _sync();
}

// A page removed without leaving (a redirect after session expiry, a replaced stack, the window closing) still
// leaves its class: the camera and microphone go off, the channel and the renewal timer stop.
LiveClassroomScreen::~LiveClassroomScreen() {
    // Set before leaving, so that a change signalled by the class in the meantime cannot start the
    // end-of-session path on a page that is being destroyed.
    _closed = true;
    _leaveClass();
}

// Reached from leave() and from the destructor, often both in turn; _left lets the work happen
// once. _endOfSession() sets _left too, as it leaves the class itself.
void LiveClassroomScreen::_leaveClass() {
    if (_left)
        return;
    _left = true;
    if (_monitoring && _hooks.endMonitoring)
        _hooks.endMonitoring();
    _monitoring = false;
    // A visit of 0 means no join was begun, so there is nothing to leave. The task is dropped
    // without waiting: neither caller can wait, and a QCoro task starts at once and runs on
    // without its handle.
    if (_visit != 0)
        (void)_classroom.leaveVisit(_visit);
}

QWidget* LiveClassroomScreen::_buildBody() {
    auto* body = new NavyBody;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _errorBanner = new ClassroomBanner(classroomcolors::red, false);
    _errorBanner->setObjectName(QStringLiteral("classroomErrorBanner"));
    _violationBanner = new ClassroomBanner(classroomcolors::darkOrange, false);
    _violationBanner->setObjectName(QStringLiteral("classroomViolationBanner"));
    _rightsBanner = new ClassroomBanner(classroomcolors::green, true);
    _rightsBanner->setObjectName(QStringLiteral("classroomRightsBanner"));
    _mediaBanner = new ClassroomBanner(classroomcolors::teal, true);
    _mediaBanner->setObjectName(QStringLiteral("classroomMediaBanner"));
    layout->addWidget(_errorBanner);
    layout->addWidget(_violationBanner);
    layout->addWidget(_rightsBanner);
    layout->addWidget(_mediaBanner);

    _modeBar = new QWidget;
    _modeBar->setObjectName(QStringLiteral("classroomModeBar"));
    auto* modes = new QHBoxLayout(_modeBar);
    modes->setContentsMargins(12, 8, 12, 8);
    modes->addStretch(1);
    for (BoardMode mode : {BoardMode::camera, BoardMode::pdf, BoardMode::whiteboard}) {
        auto* chip = new QPushButton;
        // _sync() finds the selected chip by comparing this name with the current mode's, so the
        // prefix must be the same in both places.
        chip->setObjectName(QStringLiteral("modeChip_") + BoardModeWire::wireName(mode));
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip does not mark itself as selected; that happens in _sync() when the class
        // reports its new mode.
        connect(chip, &QPushButton::clicked, this, [this, mode] { _classroom.setBoardMode(mode); });
        _modeChips.append(chip);
        modes->addWidget(chip);
    }
    modes->addStretch(1);
    _modeBar->setVisible(_args.teacherView);
    layout->addWidget(_modeBar);

    // The stages, by board mode, with the brand's mark behind them.
    _stages = new QStackedWidget;
    // _sync() picks the page by the integer value of the board mode, so the order of the
    // addWidget() calls below must follow those values.
    _stages->setObjectName(QStringLiteral("classroomStages"));

    auto* camera = new QWidget;
    camera->setObjectName(QStringLiteral("cameraStage"));
    auto* cameraLayout = new QVBoxLayout(camera);
    cameraLayout->setContentsMargins(12, 12, 12, 12);
    _cameraTile = new VideoTile;
    _cameraTile->setObjectName(QStringLiteral("teacherTile"));
    cameraLayout->addWidget(_cameraTile, 1);
    _strip = new QScrollArea;
    _strip->setObjectName(QStringLiteral("studentStrip"));
    _strip->setFixedHeight(kStripHeight);
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setWidgetResizable(true);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->viewport()->setAutoFillBackground(false);
    _stripRow = new QWidget;
    _stripRow->setAutoFillBackground(false);
    // The layout installs itself on the row; _syncTiles() fetches it again through layout() and
    // relies on its being a QHBoxLayout.
    new QHBoxLayout(_stripRow);
    _stripRow->layout()->setContentsMargins(0, 4, 0, 4);
    _strip->setWidget(_stripRow);
    // The strip lies on the navy stage (setWidget turns the row's own ground on).
    _stripRow->setAutoFillBackground(false);
    _strip->hide();
    cameraLayout->addWidget(_strip);
    _stages->addWidget(camera);

    _pdfStage = new ClassroomPdfStage(_pdfChannel);
    connect(_pdfStage, &ClassroomPdfStage::pageCountChanged, this, [this](int count) {
        // Kept at 1 or more, so a document reported with 0 pages counts as 1. _sync() then passes
        // the figure on to the tool bar.
        _pdfPageCount = std::max(1, count);
        _sync();
    });
    _pdfOverlay = new VideoTile;
    _pdfOverlay->setObjectName(QStringLiteral("pdfOverlayTile"));
    auto* pdfStage = new OverlayStage(_pdfStage, _pdfOverlay, true);
    pdfStage->setObjectName(QStringLiteral("pdfStage"));
    _stages->addWidget(pdfStage);

    _whiteboard = new BoardCanvas;
    _whiteboard->setObjectName(QStringLiteral("classroomWhiteboard"));
    // Only the teacher's view draws. A finished stroke goes to the class and comes back with the
    // others through setStrokes() in _sync().
    _whiteboard->setDrawingAllowed(_args.teacherView);
    _whiteboard->setCornerRadius(12);
    connect(_whiteboard, &BoardCanvas::strokeFinished, this,
            [this](const BoardStroke& stroke) { _classroom.addStroke(stroke); });
    _boardOverlay = new VideoTile;
    _boardOverlay->setObjectName(QStringLiteral("boardOverlayTile"));
    auto* boardStage = new OverlayStage(_whiteboard, _boardOverlay, false);
    boardStage->setObjectName(QStringLiteral("whiteboardStage"));
    _stages->addWidget(boardStage);

    layout->addWidget(new BrandWatermark(_stages, BrandWatermark::classroomStage()), 1);

    _tools = new LiveClassroomToolBar;
    connect(_tools, &LiveClassroomToolBar::uploadRequested, this, [this] { _pickPdf(); });
    connect(_tools, &LiveClassroomToolBar::pageRequested, this, [this](int page) { _classroom.setPdfPage(page); });
    connect(_tools, &LiveClassroomToolBar::clearRequested, this, [this] { _confirmClear(); });
    connect(_tools, &LiveClassroomToolBar::penChanged, this,
            [this] { _whiteboard->setPen(_tools->penColour(), _tools->penWidth(), _tools->eraser()); });
    // penChanged tells of later changes only, so the canvas is given the tool bar's starting pen
    // here.
    _whiteboard->setPen(_tools->penColour(), _tools->penWidth(), _tools->eraser());
    _upload = new UploadProgress;
    _upload->setObjectName(QStringLiteral("pdfUploadProgress"));
    _upload->hide();
    connect(_upload, &UploadProgress::cancelRequested, this, [this] { _classroom.cancelUpload(); });
    layout->addWidget(_upload);
    layout->addWidget(_tools);

    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("classroomControlBar"));
    auto* controlLayout = new QHBoxLayout(controls);
    controlLayout->setContentsMargins(12, 8, 12, 10);
    _micButton = new ControlButton(QStringLiteral("mic"), false);
    _micButton->setObjectName(QStringLiteral("micButton"));
    connect(_micButton, &ControlButton::clicked, this, [this] { _sendMedia(_classroom.toggleMic()); });
    _camButton = new ControlButton(QStringLiteral("videocam"), false);
    _camButton->setObjectName(QStringLiteral("camButton"));
    connect(_camButton, &ControlButton::clicked, this, [this] { _sendMedia(_classroom.toggleCam()); });
    _handButton = new ControlButton(QStringLiteral("pan_tool"), false);
    _handButton->setObjectName(QStringLiteral("handButton"));
    connect(_handButton, &ControlButton::clicked, this, [this] {
        // The class's state decides the direction, and the button's label and colour follow it in
        // _sync().
        if (_classroom.handRaised())
            _classroom.lowerHand();
        else
            _classroom.raiseHand();
    });
    _leaveButton = new ControlButton(QStringLiteral("call_end"), true);
    _leaveButton->setObjectName(QStringLiteral("leaveButton"));
    connect(_leaveButton, &ControlButton::clicked, this, &LiveClassroomScreen::leave);
    // Spread evenly over the bar: each shown button takes an equal share, a hidden one none.
    for (ControlButton* button : {_micButton, _camButton, _handButton, _leaveButton})
        controlLayout->addWidget(button, 1, Qt::AlignCenter);
    _micButton->setVisible(_args.teacherView);
    _camButton->setVisible(_args.teacherView);
    layout->addWidget(controls);
    return body;
}

void LiveClassroomScreen::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    // A page can be shown more than once, for instance after being hidden; the class is joined at
    // the first showing only.
    if (_opened)
        return;
    _opened = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        startTask(
            this, _open(), [] {}, [this](const QString& error) { _setError(error); });
    });
}

QCoro::Task<> LiveClassroomScreen::_open() {
    // The page may be destroyed while this coroutine waits. After each wait self is tested first,
    // because reading _closed on a destroyed page would already be an error.
    QPointer<LiveClassroomScreen> self(this);
    // Opened without a real class (the bare route): say so and join nothing.
    if (!_args.sessionId || !_args.channelName) {
        _missingSession = true;
        _setError(_missingSessionText());
        co_return;
    }
    const QString sessionId = *_args.sessionId;
    const QString channel = *_args.channelName;
    // Connected only once there is a session to join, so a page opened without one does not follow
    // the class.
    connect(&_classroom, &ClassroomProvider::changed, this, &LiveClassroomScreen::_onClassChanged);
    // A student's lesson starts with the entry assessment; a page left meanwhile joins nothing.
    if (_args.role() == ClassroomRole::student && _hooks.entryAssessment) {
        co_await _hooks.entryAssessment(sessionId);
        if (!self || _closed)
            co_return;
    }
    // The join begins this page's visit before it first waits.
    QCoro::Task<> join = _classroom.joinSession(channel, _args.role(), sessionId);
    // Read right after the join has started and not after it has finished: leaving and
    // _onClassChanged() need the number while the join is still waiting, and by then another visit
    // could have begun.
    _visit = _classroom.visitSerial();
    std::optional<QString> failure;
    try {
        co_await std::move(join);
    } catch (...) {
        // The global function is named with :: because the member errorText() would hide it. The
        // text is only kept here; showing it waits for the check below that the page still exists.
        failure = ::errorText(std::current_exception());
    }
    if (!self || _closed)
        co_return;
    if (failure) {
        _setError(*failure);
        co_return;
    }
    // In the class (not ended meanwhile): a student's lesson is monitored from here on.
    if (!_classroom.inClass(_visit))
        co_return;
    // From here inClass() can be true, so leaving the window starts to count for the focus
    // monitor.
    _entered = true;
    if (_hooks.entered)
        _hooks.entered(sessionId);
    if (_args.role() == ClassroomRole::student) {
        // Set whether or not a hook is present; _leaveClass() and _endOfSession() read it to end
        // the monitoring once.
        _monitoring = true;
        if (_hooks.beginMonitoring)
            _hooks.beginMonitoring(_args.subject);
    }
    _sync();
}

void LiveClassroomScreen::_onClassChanged() {
    _sync();
    // Only this page's own visit ends it: an end heard for another class is not this page's.
    if (_endHandled || _closed || _args.teacherView || _args.ghost || _visit == 0 ||
        _classroom.visitSerial() != _visit || !_classroom.sessionEnded())
        return;
    // The changed signal can come again with the session still ended; this flag keeps the ending
    // from being started twice.
    _endHandled = true;
    const QString sessionId = _args.sessionId.value_or(QString());
    // Put off to the next turn of the event loop, so leaving the class does not run inside the
    // provider's own signal.
    QTimer::singleShot(0, this, [this, sessionId] {
        startTask(
            this, _endOfSession(sessionId), [] {}, [this](const QString& error) { _setError(error); });
    });
}

// The id is taken by value: the coroutine keeps its own copy for use after the wait, when the
// caller's is long gone.
QCoro::Task<> LiveClassroomScreen::_endOfSession(QString sessionId) {
    QPointer<LiveClassroomScreen> self(this);
    if (_closed)
        co_return;
    if (_monitoring && _hooks.endMonitoring)
        _hooks.endMonitoring();
    _monitoring = false;
    // Set before the wait, so that leave() or the destructor running meanwhile does not leave the
    // same visit a second time.
    _left = true;
    co_await _classroom.leaveVisit(_visit);
    // If the user pressed leave during the wait, leave() has already closed the page, and the exit
    // assessment is not started on top of that.
    if (!self || _closed)
        co_return;
    _closed = true;
    // The exit assessment takes the place of closing the page; without that hook the page is
    // simply closed.
    if (_hooks.exitAssessment)
        _hooks.exitAssessment(sessionId);
    else if (_hooks.closePage)
        _hooks.closePage();
}

void LiveClassroomScreen::leave() {
    if (_closed)
        return;
    // Set ahead of the rest, so a second press, or a change signalled while leaving, finds the
    // page finished.
    _closed = true;
    _leaveClass();
    if (_hooks.closePage)
        _hooks.closePage();
}

bool LiveClassroomScreen::inClass() const {
    // All three are needed: _entered is set after a successful join, _closed ends it from the
    // page's side, and the provider ends it from the class's side.
    return _entered && !_closed && _classroom.inClass(_visit);
}

void LiveClassroomScreen::onFocusViolation() {
    // The test is repeated here because the method can also be called directly, without the focus
    // monitor's own condition.
    if (!inClass() || _args.teacherView)
        return;
    if (_hooks.reportLessonViolation)
        _hooks.reportLessonViolation(_args.subject);
    // Reported on a best-effort basis: the lesson goes on whatever the answer.
    startTask(
        this, _classroom.reportViolation(_args.sessionId, _args.subject), [] {}, [](const QString&) {});
}

// One picker at a time; a file chosen while an upload runs replaces that upload.
void LiveClassroomScreen::_pickPdf() {
    startTask(
        this, _picking, [this] { return _picker.pick(this, pdfRequest(_pickTitle())); },
        [this](const PickResult& picked) {
            // The page may have been left while the picker was open; the chosen file is then
            // ignored.
            if (_closed)
                return;
            if (picked.refusal) {
                Toast::showOn(this, picked.refusal->message());
                return;
            }
            if (picked.cancelled())
                return;
            // first() needs a list that is not empty, which is why a refusal and a cancelled pick
            // return above.
            const ChosenFile chosen = picked.files.first();
            // Stored before the upload starts, because _showUpload() reads the name when the first
            // progress arrives.
            _uploadName = chosen.name;
            // The upload reports its progress and failure through the class's state.
            startTask(
                this, _classroom.uploadAndShowPdf(chosen), [] {}, [this](const QString& error) { _setError(error); });
        },
        [this](const QString& error) { Toast::showOn(this, error); });
}

// The toggle is already under way when it gets here. Its result shows through _sync(); only a
// failure is handled, in the error banner.
void LiveClassroomScreen::_sendMedia(QCoro::Task<> toggle) {
    startTask(
        this, std::move(toggle), [] {}, [this](const QString& error) { _setError(error); });
}

void LiveClassroomScreen::_showUpload() {
    const auto& progress = _classroom.uploadProgress();
    if (progress) {
        // start() runs once for an upload: the first progress finds the widget not sending and
        // starts it, and the following ones only move the bar.
        if (_upload->state() != UploadProgress::State::sending)
            _upload->start(_uploadName);
        _upload->setProgress(progress->first, progress->second);
        _upload->show();
        return;
    }
    // With no progress and nothing being sent, no upload has just ended, so a failure shown
    // earlier is left in view.
    if (_upload->state() != UploadProgress::State::sending)
        return;
    // The upload has ended: a success needs no more words (the PDF is on the stage); a failure stays in view with
    // its reason until the next upload.
    if (const auto& error = _classroom.pdfError()) {
        _upload->fail(*error);
    } else {
        _upload->finish();
        _upload->hide();
    }
}

void LiveClassroomScreen::_confirmClear() {
    startTask(
        this, _confirming,
        [this] {
            return _dialogs.confirm(this, tr("مسح السبورة"), tr("سيتم مسح كل ما رسمته للطلاب."), tr("إلغاء"),
                                    tr("مسح"));
        },
        [this](bool yes) {
            // The answer can arrive after the page was left; the board is then not cleared.
            if (!_closed && yes)
                _classroom.clearBoard();
        },
        [this](const QString& error) { Toast::showOn(this, error); });
}

void LiveClassroomScreen::_openRoster() {
    // An open sheet is brought to the front and given the focus, so a second press does not lay
    // another roster over the first.
    if (_sheet) {
        _sheet->raise();
        _sheet->setFocus();
        return;
    }
    _sheet = LiveClassroomRosterSheet::open(_classroom, this);
}

void LiveClassroomScreen::_setError(const QString& text) {
    // Kept beside the banner for errorText(). A later error replaces the earlier one.
    _error = text;
    _errorBanner->setText(text);
}

QString LiveClassroomScreen::errorText() const {
    return _error;
}

BottomSheet* LiveClassroomScreen::rosterSheet() const {
    return _sheet.data();
}

QString LiveClassroomScreen::penColour() const {
    return _tools->penColour();
}
int LiveClassroomScreen::penWidth() const {
    return _tools->penWidth();
}
bool LiveClassroomScreen::eraser() const {
    return _tools->eraser();
}

// Reads the whole state of the class again at each change instead of following single events. It
// runs often, so the costlier parts below compare with what is shown and skip what has not
// changed.
void LiveClassroomScreen::_sync() {
    const bool teacher = _args.teacherView;
    const bool student = _args.role() == ClassroomRole::student;
    const BoardMode mode = _classroom.boardMode();

    if (_rosterBadge) {
        _rosterBadge->setCount(_classroom.raisedHandsCount());
    }

    // Banners.
    const QList<QJsonObject>& violations = _classroom.violations();
    if ((teacher || _args.ghost) && !violations.isEmpty()) {
        // Both values are filled in by one arg() call: with two calls in a row, a subject
        // containing "%2" would be taken for the second place and receive the count.
        _violationBanner->setText(tr("تنبيه: مخالفة (%1) - عدد المخالفات %2")
                                      .arg(isolate(jsonTextForm(violations.first().value(QLatin1String("subject")))),
                                           QString::number(_classroom.violationCount())));
    } else {
        _violationBanner->setText(QString());
    }
    QString rights;
    // The case of both rights is tested first, as either of the other two would match it as well.
    // With no right the text stays empty, which hides the banner.
    if (student && _classroom.micGranted() && _classroom.camGranted())
        rights = tr("سمح لك المدرس بالتحدث وإظهار الكاميرا");
    else if (student && _classroom.micGranted())
        rights = tr("سمح لك المدرس بالتحدث");
    else if (student && _classroom.camGranted())
        rights = tr("سمح لك المدرس بإظهار الكاميرا");
    _rightsBanner->setText(rights);
    _mediaBanner->setText(_classroom.mediaUnavailable() ? _mediaMissingText() : QString());

    for (QPushButton* chip : _modeChips) {
        const bool selected = chip->objectName() == QStringLiteral("modeChip_") + BoardModeWire::wireName(mode);
        // Repolishing restyles the widget, so it is done only when the selection really changes. A
        // property not yet set reads as false.
        if (chip->property("selected").toBool() != selected) {
            chip->setProperty("selected", selected);
            repolish(chip);
        }
    }

    _stages->setCurrentIndex(static_cast<int>(mode));
    _pdfStage->setContent(_classroom.pdfBytes(), _classroom.pdfPage(), _classroom.pdfLoading(),
                          teacher ? tr("ارفع ملف PDF ليظهر للطلاب") : tr("بانتظار المدرس ليشارك ملفاً..."),
                          _classroom.pdfError());
    // The board keeps the class's list (shared, not copied) and draws only what was added at the end.
    _whiteboard->setStrokes(_classroom.strokes());

    // The upload, page, pen and clear tools belong to the teacher's view, so their state is passed
    // on only there.
    _tools->setVisible(teacher);
    if (teacher) {
        _tools->setMode(mode);
        _tools->setPdfState(_classroom.pdfLoading(), _classroom.pdfBytes().has_value(), _classroom.pdfPage(),
                            _pdfPageCount);
    }
    _showUpload();

    _micButton->setActive(_classroom.micOn());
    _micButton->setIcon(_classroom.micOn() ? QStringLiteral("mic") : QStringLiteral("mic_off"));
    _camButton->setActive(_classroom.camOn());
    _camButton->setIcon(_classroom.camOn() ? QStringLiteral("videocam") : QStringLiteral("videocam_off"));
    const bool holdsRight = _classroom.micGranted() || _classroom.camGranted();
    // The hand is for asking: once the student holds either right the button goes, and it returns
    // when both are taken back.
    _handButton->setVisible(student && !holdsRight);
    _handButton->setActive(_classroom.handRaised());
    _handButton->setLabel(_classroom.handRaised() ? tr("إنزال اليد") : tr("طلب مشاركة"));
    _syncTiles();
}

void LiveClassroomScreen::_syncTiles() {
    const bool teacher = _args.teacherView;
    const std::optional<int> teacherUid = _classroom.teacherUid();
    // Tiles are set again only when what they show changes: a view follows its participant by itself.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(teacher)
                            .arg(_classroom.camOn())
                            .arg(_classroom.micOn())
                            .arg(_classroom.teacherPresent())
                            .arg(teacherUid.value_or(-1))
                            .arg(_classroom.channel().value_or(QString()));
    // A teacher with the camera on and the microphone off in channel "c1", with no teacher uid
    // known, gives "1|1|0|0|-1|c1". Switching the microphone on changes the third part, and the
    // tiles are set again.
    if (key != _tilesKey) {
        _tilesKey = key;
        // Each stage has its own teacher tile. All three are filled together, so changing the
        // board mode needs no new content.
        for (VideoTile* tile : {_cameraTile, _pdfOverlay, _boardOverlay}) {
            if (teacher) {
                tile->setContent(tr("أنت"), _classroom.localVideoView(), _classroom.camOn(), true, !_classroom.micOn());
            } else if (_classroom.teacherPresent()) {
                // The uid is read without a check: teacherPresent() being true must mean that
                // teacherUid() holds a value.
                tile->setContent(tr("المدرس"), _classroom.remoteVideoView(*teacherUid));
            } else {
                tile->setContent(tr("بانتظار المدرس..."), nullptr, false);
            }
        }
    }
    if (!teacher)
        return;
    // The strip: students whose camera is granted and who are present, in roster order.
    QList<RosterEntry> shown;
    QString stripKey;
    for (const RosterEntry& entry : _classroom.roster()) {
        if (entry.camGranted && _classroom.remoteUids().contains(entry.agoraUid)) {
            shown.append(entry);
            // Holds everything a strip tile shows. A student "u7" with uid 42, name "N" and the
            // microphone granted adds "u7:42:N:1;", so a new name, a changed microphone right or
            // another order rebuilds the strip.
            stripKey += entry.userId + QLatin1Char(':') + QString::number(entry.agoraUid) + QLatin1Char(':') +
                        entry.name + QLatin1Char(':') + QString::number(entry.micGranted) + QLatin1Char(';');
        }
    }
    // Returning here keeps the existing tiles and their video views when a change concerns
    // something else, such as a raised hand.
    if (stripKey == _stripKey)
        return;
    _stripKey = stripKey;
    QLayout* row = _stripRow->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        // takeAt() hands over the layout item and not its widget, so both are deleted. The stretch
        // at the end has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    for (const RosterEntry& entry : shown) {
        auto* tile = new VideoTile;
        tile->setObjectName(QStringLiteral("studentTile_") + entry.userId);
        tile->setFixedWidth(kStripTileWidth);
        tile->setContent(entry.name, _classroom.remoteVideoView(entry.agoraUid), true, false, !entry.micGranted);
        row->addWidget(tile);
    }
    // The stretch keeps the tiles together at the start of the row. It is taken out with them at
    // the next rebuild.
    static_cast<QHBoxLayout*>(row)->addStretch(1);
    _strip->setVisible(!shown.isEmpty());
}

void LiveClassroomScreen::_retranslate() {
    if (_ghostBadge)
        _ghostBadge->setLabel(tr("دخول خفي"));
    if (_rosterButton) {
        _rosterButton->setToolTip(tr("الطلاب والأيدي المرفوعة"));
        _rosterButton->setAccessibleName(tr("الطلاب والأيدي المرفوعة"));
    }
    // In the order in which _buildBody() adds the chips: camera, PDF, whiteboard. The loop pairs
    // them by index, so the two lists must stay in step.
    const QStringList names{tr("الكاميرا"), tr("ملف PDF"), tr("السبورة")};
    for (int i = 0; i < _modeChips.size(); ++i)
        _modeChips[i]->setText(names[i]);
    _micButton->setAccessibleName(tr("الميكروفون"));
    _camButton->setAccessibleName(tr("الكاميرا"));
    _leaveButton->setAccessibleName(tr("مغادرة الحصة"));
    if (_whiteboard)
        _whiteboard->setAccessibleName(tr("السبورة"));
    // This message is the page's own and can be worded again in the new language; other errors
    // stay as they were first shown.
    if (_missingSession)
        _setError(_missingSessionText());
    // The key does not contain the tiles' labels, so without clearing it _sync() would leave them
    // in the old language. The strip's key can stay, since its tiles carry only students' names.
    _tilesKey.clear();
    _sync();
}

bool LiveClassroomScreen::eventFilter(QObject* watched, QEvent* event) {
    // The count sits on the roster button's upper corner at the end of the reading direction.
    if (watched == _rosterButton && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const bool rtl = _rosterButton->layoutDirection() == Qt::RightToLeft;
        // With a button 40 wide the badge stands at x = 40 - 18 = 22 when reading left to right,
        // and at 0 when reading right to left.
        _rosterBadge->move(rtl ? 0 : _rosterButton->width() - CountBadge::kDiameter, 0);
        _rosterBadge->raise();
    }
    // The event is only observed here and goes on to the base class, so the button still handles
    // its own resizing and showing.
    return PageScaffold::eventFilter(watched, event);
}

// Esc closes what lies on top first: with the roster sheet open it closes the sheet, never the class, wherever
// the focus is on the page.
void LiveClassroomScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && _sheet) {
        // The event is accepted and the base class not called, so the same key press cannot also
        // act on the page.
        _sheet->close();
        event->accept();
        return;
    }
    PageScaffold::keyPressEvent(event);
}

void LiveClassroomScreen::changeEvent(QEvent* event) {
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}
