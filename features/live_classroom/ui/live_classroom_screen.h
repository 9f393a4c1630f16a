#pragma once

#include "core/components/ui/busy_flag.h"
#include "core/components/ui/page_scaffold.h"
#include "engine/method_channel.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/classroom_provider.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ClassroomBanner;
class CountBadge;
class ClassroomPdfStage;
class BoardCanvas;
class ControlButton;
class Dialogs;
class FilePicker;
class FocusMonitorObserver;
class BottomSheet;
class LiveClassroomToolBar;
class UploadProgress;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RoleBadge;
class VideoTile;

// What the page asks of the application around it. Each may be left empty.
struct LiveClassroomHooks {
    // A student's entry assessment for the session, shown over the page; the join waits until it closes.
    std::function<QCoro::Task<>(QString sessionId)> entryAssessment;
    // Replaces the page with the student's exit assessment once the server ended the session; when empty the
    // page closes instead.
    std::function<void(QString sessionId)> exitAssessment;
    // Closes the page (the way back).
    std::function<void()> closePage;
    // The join succeeded: the page is in the class of this session.
    std::function<void(QString sessionId)> entered;
    // The monitored lesson starts, ends, and the student left the window (the local notice).
    std::function<void(QString subject)> beginMonitoring;
    std::function<void()> endMonitoring;
    std::function<void(QString subject)> reportLessonViolation;
};

// The page of a live class for the teacher, a student or an invisible observer: the stage (camera, PDF or
// whiteboard), the banners, the teacher's mode bar and tools, the roster sheet and the control bar. It joins
// the class through ClassroomProvider once it is shown and redraws from it on every change. A student's page
// is monitored once the join has succeeded: leaving the application's window counts once per opening and is
// reported to the server.
//
// The page owns one visit of the class (the serial ClassroomProvider gave its join). However the page goes
// (the leave button, back, Esc, the end of the session, or removed by navigation: a redirect, a replaced stack,
// session expiry), that visit is left, and only that one: a page that goes late never ends a newer page's class.
class LiveClassroomScreen : public PageScaffold {
    Q_OBJECT

public:
    LiveClassroomScreen(ClassroomProvider& classroom, Dialogs& dialogs, FilePicker& picker,
                        std::optional<engine::MethodChannel> pdf, LiveClassroomArgs args, LiveClassroomHooks hooks,
                        QWidget* parent = nullptr);
    ~LiveClassroomScreen() override;

    const LiveClassroomArgs& args() const { return _args; }
    QString errorText() const;
    bool endHandled() const { return _endHandled; }
    // This page's join succeeded, and neither the page nor its visit has ended since.
    bool inClass() const;
    int pdfPageCount() const { return _pdfPageCount; }
    QString penColour() const;
    int penWidth() const;
    bool eraser() const;
    // The open roster sheet (its content is the LiveClassroomRosterSheet), if any.
    BottomSheet* rosterSheet() const;

    // The student left the application's window (run once per opening, only while monitored).
    void onFocusViolation();
    // Leaves the class and closes the page.
    void leave();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _open();
    QCoro::Task<> _endOfSession(QString sessionId);
    void _pickPdf();
    void _showUpload();
    void _sendMedia(QCoro::Task<> toggle);
    void _confirmClear();
    void _onClassChanged();
    void _openRoster();
    void _sync();
    void _syncTiles();
    void _retranslate();
    void _setError(const QString& text);
    // Ends monitoring (when it began) and leaves this page's visit; once.
    void _leaveClass();
    QWidget* _buildBody();
    static QString _missingSessionText();
    static QString _mediaMissingText();
    static QString _pickTitle();

    ClassroomProvider& _classroom;
    Dialogs& _dialogs;
    FilePicker& _picker;
    LiveClassroomArgs _args;
    LiveClassroomHooks _hooks;

    QString _error;
    // The visit this page's join began (0 before joining).
    quint64 _visit = 0;
    bool _entered = false;
    bool _monitoring = false;
    bool _left = false;
    bool _endHandled = false;
    bool _opened = false;
    bool _closed = false;
    BusyFlag _picking;
    BusyFlag _confirming;
    FocusMonitorObserver* _focusMonitor = nullptr;
    bool _missingSession = false;
    int _pdfPageCount = 1;
    QString _tilesKey;
    QString _stripKey;

    RoleBadge* _ghostBadge = nullptr;
    QToolButton* _rosterButton = nullptr;
    CountBadge* _rosterBadge = nullptr;
    ClassroomBanner* _errorBanner;
    ClassroomBanner* _violationBanner;
    ClassroomBanner* _rightsBanner;
    ClassroomBanner* _mediaBanner;
    QWidget* _modeBar;
    QList<QPushButton*> _modeChips;
    QStackedWidget* _stages;
    VideoTile* _cameraTile;
    QScrollArea* _strip;
    QWidget* _stripRow;
    ClassroomPdfStage* _pdfStage;
    VideoTile* _pdfOverlay;
    BoardCanvas* _whiteboard;
    VideoTile* _boardOverlay;
    LiveClassroomToolBar* _tools;
    // The teacher's PDF on its way to the server, with its cancel button; hidden while nothing is sent.
    UploadProgress* _upload = nullptr;
    QString _uploadName;
    ControlButton* _micButton;
    ControlButton* _camButton;
    ControlButton* _handButton;
    ControlButton* _leaveButton;
    QPointer<BottomSheet> _sheet;
    std::optional<engine::MethodChannel> _pdfChannel;
};
