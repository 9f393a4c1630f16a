/*
 * Builds the teacher's page: a greeting, a tile that asks for the exam builder, the scheduled
 * classes and the programs, with the buttons that start a class. Scheduled classes come through a
 * filter over the session model, while program rows hold only positions in the hub's list.
 * Starting from either list ends in _enterClass(), which pushes the class page; the return from
 * there leads to _classClosed(), which may end the class. The hub, the authentication state and
 * the _starting flag all trigger _redraw(), which brings the lists, their buttons and the load
 * state up to date.
 */
#include "features/dashboard/teacher/ui/teacher_dashboard_screen.h"

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/dashboard_frame.h"
#include "core/components/ui/dialogs.h"
#include "core/components/ui/load_state_panel.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/section_title.h"
#include "core/components/ui/spinner.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/date_time.h"
#include "features/auth/state/auth_provider.h"
#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/sessions_hub_provider.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using themecolors::faint;

namespace {
// The program of a row of the programs model.
constexpr int kProgramIndexRole = Qt::UserRole + 1;
} // namespace

QString TeacherDashboardScreen::formatTime(const QDateTime& time) {
    // The server's times are UTC; the teacher reads the local time.
    return datetime::displayText(time);
}

// The callback of _starting runs _redraw(), which uses nearly every widget, so the flag must not
// change before the constructor has made them all.
TeacherDashboardScreen::TeacherDashboardScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router,
                                               Dialogs& dialogs, QWidget* parent)
    : PageScaffold(QString(), parent)
    , _auth(auth)
    , _hub(hub)
    , _router(router)
    , _dialogs(dialogs)
    , _sessions(new ClassSessionListModel(hub, this))
    , _scheduled(new QSortFilterProxyModel(this))
    , _programs(new QStandardItemModel(this))
    , _starting([this](bool) { _redraw(); }) {
    setObjectName(QStringLiteral("TeacherDashboardScreen"));
    // Only the classes that are not live yet are listed as scheduled.
    _scheduled->setSourceModel(_sessions);
    _scheduled->setFilterRole(ClassSessionListModel::IsLiveRole);
    // The filter compares texts, and a false bool in a QVariant reads as "false". A live class
    // reads as "true" and is left out.
    _scheduled->setFilterFixedString(QStringLiteral("false"));

    _supervisorButton = new QToolButton;
    _supervisorButton->setObjectName(QStringLiteral("supervisorButton"));
    _supervisorButton->setFont(materialicons::font(24));
    _supervisorButton->setText(QStringLiteral("supervisor_account"));
    _supervisorButton->setAutoRaise(true);
    // The size of the bell and the account button beside it.
    _supervisorButton->setFixedSize(40, 40);
    _supervisorButton->setCursor(Qt::PointingHandCursor);
    connect(_supervisorButton, &QToolButton::clicked, this, [this] { _router.go(QStringLiteral("/supervisor")); });
    addTitleBarWidget(_supervisorButton);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 20, 16, 24);
    layout->setSpacing(8);

    _greeting = new QLabel;
    _greeting->setObjectName(QStringLiteral("teacherGreeting"));
    // A QLabel otherwise guesses the format, and a name containing something like <b> would be
    // taken as markup.
    _greeting->setTextFormat(Qt::PlainText);
    _greeting->setProperty("greeting", true);
    layout->addWidget(_greeting);
    _summary = new QLabel;
    _summary->setWordWrap(true);
    _summary->setProperty("note", true);
    layout->addWidget(_summary);

    _lmsTitle = new SectionTitle(QString());
    layout->addWidget(_lmsTitle);
    _examTile = new QPushButton;
    _examTile->setObjectName(QStringLiteral("weeklyExamTile"));
    _examTile->setMinimumHeight(72);
    _examTile->setCursor(Qt::PointingHandCursor);
    _examTile->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: 600; border: none;"
                       " border-radius: 14px; padding: 12px; background: qlineargradient("
                       "x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(themecolors::tileNavy.name(), themecolors::tileTeal.name(), themecolors::gold.name()));
    // The subjects are gathered at the click, from the programs the hub holds then. Each appears
    // once, in the order first met: programs with (A, B) and (B, C) give A, B, C.
    connect(_examTile, &QPushButton::clicked, this, [this] {
        QStringList subjects;
        for (const TeacherProgram& program : _hub.programs()) {
            for (const QString& subject : program.subjects) {
                if (!subjects.contains(subject))
                    subjects << subject;
            }
        }
        Q_EMIT examBuilderRequested(subjects);
    });
    layout->addWidget(_examTile);

    // The hub's load: its spinner and failure once, under the summary.
    _loadPanel = new LoadStatePanel;
    // The empty note is left out here, since it belongs to the programs and has its own panel
    // below.
    _loadPanel->setParts(LoadStatePanel::SpinnerPart | LoadStatePanel::ErrorPart);
    _loadPanel->spinner()->setObjectName(QStringLiteral("teacherSpinner"));
    _loadPanel->errorRow()->setObjectName(QStringLiteral("teacherErrorRow"));
    _loadPanel->errorLabel()->setObjectName(QStringLiteral("teacherError"));
    _loadPanel->retryButton()->setObjectName(QStringLiteral("teacherRetry"));
    _loadPanel->setRetryTask([this] { return _hub.retry(); });
    layout->addWidget(_loadPanel);

    _scheduledTitle = new SectionTitle(QString());
    layout->addWidget(_scheduledTitle);
    _scheduledList = new CardListView([this](const QModelIndex& index) {
        CardContent card;
        card.icon = QStringLiteral("schedule");
        card.iconColor = themecolors::gold;
        card.iconGround = faint(themecolors::gold, 0.14);
        card.title = index.data(ClassSessionListModel::HeadingRole).toString();
        card.subtitle = formatTime(index.data(ClassSessionListModel::StartTimeRole).toDateTime());
        card.actionText = tr("بدء");
        // One flag serves both lists: while a class is being started, no card in either of them
        // offers its button.
        card.actionEnabled = !_starting.isBusy();
        return card;
    });
    _scheduledList->setObjectName(QStringLiteral("scheduledList"));
    _scheduledList->setModel(_scheduled);
    // The index belongs to the filtered model, so its row is not the row among all sessions: if
    // the first session is live, row 0 here is row 1 there. The id is passed on because it means
    // the same class in both.
    connect(_scheduledList, &CardListView::actionTriggered, this, [this](const QModelIndex& index) {
        _startScheduled(index.data(ClassSessionListModel::IdRole).toString());
    });
    layout->addWidget(_scheduledList);

    _programsTitle = new SectionTitle(QString());
    layout->addWidget(_programsTitle);
    _programsList = new CardListView([this](const QModelIndex& index) {
        const int at = index.data(kProgramIndexRole).toInt();
        CardContent card;
        card.icon = QStringLiteral("videocam");
        // The brand's primary colour (teal unless the branding says otherwise).
        card.iconColor = palette().color(QPalette::Highlight);
        card.iconGround = faint(card.iconColor, 0.12);
        // The row stores a position, not the program, and the hub may have replaced its list with
        // a shorter one before the rows are rebuilt. Such a row is drawn with its icon alone.
        if (at < 0 || at >= _hub.programs().size())
            return card;
        const TeacherProgram& program = _hub.programs().at(at);
        card.title = program.title;
        // Server texts are isolated, so that an Arabic grade or subject keeps its place in an English line.
        card.subtitle = tr("%1 • %2/%3 طالب")
                            .arg(isolate(program.gradeLevel), QString::number(program.enrolledCount),
                                 QString::number(program.maxStudents));
        // The joined subjects are isolated as one piece, so the separators between them stay with
        // them. With 12 of 30 places taken, the line reads: grade, 12/30, then the subjects;
        // without subjects it ends after the count.
        if (!program.subjects.isEmpty())
            card.subtitle += QStringLiteral(" • ") + isolate(program.subjects.join(tr("، ")));
        card.actionText = tr("بدء الحصة");
        card.actionEnabled = !_starting.isBusy();
        return card;
    });
    _programsList->setObjectName(QStringLiteral("programsList"));
    _programsList->setModel(_programs);
    connect(_programsList, &CardListView::actionTriggered, this, [this](const QModelIndex& index) {
        const int at = index.data(kProgramIndexRole).toInt();
        // The same stale position is possible at a click, and at() must not be called outside the
        // list.
        if (at >= 0 && at < _hub.programs().size())
            _startProgramClass(_hub.programs().at(at));
    });
    _programsPanel = new LoadStatePanel(_programsList);
    _programsPanel->setParts(LoadStatePanel::EmptyNotePart);
    _programsPanel->emptyNote()->setObjectName(QStringLiteral("noProgramsNote"));
    layout->addWidget(_programsPanel);
    layout->addStretch(1);

    _frame = new DashboardFrame(this, column, QStringLiteral("teacherHomeContent"));
    _frame->setRefreshAction([this] { return _hub.loadTeacher(); });
    // As long as nobody is fully signed in, the user id is given as empty. The true passed to the
    // hub marks the teacher's load, as against the student page's false.
    _frame->setLoader(
        [this] { return _auth.status() == AuthStatus::authenticated ? _auth.userId().value_or(QString()) : QString(); },
        [this](const QString& userId) { _hub.ensureLoaded(userId, true); });
    setBody(_frame->body());

    connect(&_hub, &SessionsHubProvider::changed, this, &TeacherDashboardScreen::_redraw);
    connect(&_auth, &AuthProvider::changed, this, &TeacherDashboardScreen::_redraw);
    // This comes last because it ends in the first _redraw(), which needs the frame and all the
    // widgets and makes the first request for a load.
    _retranslate();
}

void TeacherDashboardScreen::_retranslate() {
    setTitle(tr("لوحة المدرس"));
    _supervisorButton->setToolTip(tr("واجهة المشرف"));
    _supervisorButton->setAccessibleName(tr("واجهة المشرف"));
    _summary->setText(tr("إليك ملخص أدائك المالي والأكاديمي لهذا الأسبوع"));
    _lmsTitle->setTitle(tr("مركز إدارة التعلّم (LMS)"));
    _examTile->setText(tr("اختبار أسبوعي"));
    _scheduledTitle->setTitle(tr("الحصص المجدولة"));
    _programsTitle->setTitle(tr("برامجي"));
    _programsPanel->setEmptyText(tr("لم تُسند إليك برامج بعد. ستظهر هنا فور إسنادها من الإدارة."));
    _redraw();
}

void TeacherDashboardScreen::changeEvent(QEvent* event) {
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

PullRefreshArea* TeacherDashboardScreen::refreshArea() const {
    return _frame->refreshArea();
}

// Runs on every change of the hub, of the authentication state and of _starting, so it has to cope
// with any mix of them and must not rely on what triggered it.
void TeacherDashboardScreen::_redraw() {
    _greeting->setText(tr("مرحباً، %1").arg(_auth.displayName() ? isolate(*_auth.displayName()) : tr("المدرس")));
    _supervisorButton->setVisible(_auth.isSupervisor());
    // Emptiness here refers to the programs, not to the sessions; the load panel gets the same
    // status but has no empty note to show.
    LoadStatus status{_hub.isLoading(), _hub.isLoaded(), _hub.error().value_or(QString()), _hub.programs().isEmpty()};
    _loadPanel->setStatus(status);
    _programsPanel->setStatus(status);

    // The programs, as rows that point into the hub's list (it is replaced whole on every load).
    if (_programs->rowCount() != _hub.programs().size()) {
        // Rows are rebuilt only when the count differs. Each new item carries just its position, 0
        // to size - 1, and the card's lambda looks up the rest in the hub.
        _programs->clear();
        for (int i = 0; i < _hub.programs().size(); ++i) {
            auto* item = new QStandardItem;
            item->setData(i, kProgramIndexRole);
            _programs->appendRow(item);
        }
    } else if (_programs->rowCount() > 0) {
        // With an equal count the positions are still right but the programs behind them may be
        // new, for example three replaced by three others. The model can't notice that, so the
        // signal is sent for it.
        Q_EMIT _programs->dataChanged(_programs->index(0, 0), _programs->index(_programs->rowCount() - 1, 0));
    }
    // With nothing scheduled, the heading and the list both disappear; this section has no note
    // for the empty case.
    _scheduledTitle->setVisible(_scheduled->rowCount() > 0);
    _scheduledList->setVisible(_scheduled->rowCount() > 0);
    // The buttons depend on _starting, which is in neither model, so a change of it alone would
    // not make the views repaint.
    _scheduledList->viewport()->update();
    _programsList->viewport()->update();
    _frame->requestLoad();
}

// Leads to _startClassFor() with one subject, directly or after a dialog. Nothing happens while
// another start is running.
void TeacherDashboardScreen::_startProgramClass(const TeacherProgram& program) {
    if (_starting.isBusy())
        return;
    // The subject: the only one at once, else the teacher's choice.
    if (program.subjects.size() == 1) {
        _startClassFor(program, program.subjects.first());
        return;
    }
    // The dialog is answered later, and the hub may have replaced its programs by then, so the
    // lambda keeps its own copy of the program. The chosen number is a position in that copy's
    // subjects; no choice starts nothing.
    startTask(
        this, _dialogs.choose(this, tr("اختر المادة"), program.subjects),
        [this, program](std::optional<int> chosen) {
            if (chosen && *chosen >= 0 && *chosen < program.subjects.size())
                _startClassFor(program, program.subjects.at(*chosen));
        },
        [this](const QString& error) { _showStartFailure(error); });
}

void TeacherDashboardScreen::_startClassFor(const TeacherProgram& program, const QString& subject) {
    // The class of this program and subject that is live already, else a new one.
    for (const ClassSessionModel& candidate : _hub.sessions()) {
        // All three conditions must hold: a live class of the same program in another subject does
        // not count, and a new one is started for this subject.
        if (candidate.isLive && candidate.programId == program.id && candidate.subject == subject) {
            _enterClass(candidate);
            return;
        }
    }
    // The task goes on after this method has returned, so the program and the subject are captured
    // by value.
    startTask(
        this, _starting, [this, program, subject] { return _hub.startClass(program, subject); },
        [this](const ClassSessionModel& session) { _enterClass(session); },
        [this](const QString& error) { _showStartFailure(error); });
}

// Takes an existing class live instead of creating one; from there on, success and failure follow
// the same path as for a program's class.
void TeacherDashboardScreen::_startScheduled(const QString& sessionId) {
    startTask(
        this, _starting, [this, sessionId] { return _hub.goLive(sessionId); },
        [this](const ClassSessionModel& session) { _enterClass(session); },
        [this](const QString& error) { _showStartFailure(error); });
}

void TeacherDashboardScreen::_enterClass(const ClassSessionModel& session) {
    // A start takes time, and the teacher may have moved to another page meanwhile. The class page
    // must not then open on top of that one.
    if (!isVisible())
        return;
    LiveClassroomArgs args;
    args.subject = session.subject;
    // The student's page leaves this at its default; here it asks for the teacher's side of the
    // class page.
    args.teacherView = true;
    args.sessionId = session.id;
    args.channelName = session.agoraChannel;
    // The callback runs long after this call, when the session reference may no longer be valid,
    // so it keeps a copy of the id.
    _router.push(args.uri(), args.toExtra(), this, [this, sessionId = session.id] { _classClosed(sessionId); });
}

// Back from the class page: the class is completed, when the page got into it (a page that never entered, such
// as one whose join failed, completes nothing).
void TeacherDashboardScreen::_classClosed(const QString& sessionId) {
    if (!_hub.takeClassEntered(sessionId))
        return;
    startTask(
        this, _hub.endClass(sessionId), [] {}, [this](const QString& error) { _showStartFailure(error); });
}

void TeacherDashboardScreen::_showStartFailure(const QString& error) {
    showToast(this, tr("تعذّر بدء الحصة: %1").arg(isolate(error)));
}
