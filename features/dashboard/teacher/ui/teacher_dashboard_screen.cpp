#include "features/dashboard/teacher/ui/teacher_dashboard_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/card_list_view.h"
#include "core/components/ui/dialogs.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/section_title.h"
#include "core/components/ui/spinner.h"
#include "core/components/ui/toast.h"
#include "core/router/app_router.h"
#include "core/utils/bidi_text.h"
#include "core/utils/date_time.h"
#include "core/utils/error_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/sessions_hub_provider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kColumnWidth = 820;
const QColor kTeal = QColor::fromRgba(0xFF0F7C82);
const QColor kGold = QColor::fromRgba(0xFFC9A44C);
const QColor kNavy = QColor::fromRgba(0xFF0B2545);
const QColor kErrorRed = QColor::fromRgba(0xFFD32F2F);

QColor faint(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// The program of a row of the programs model.
constexpr int kProgramIndexRole = Qt::UserRole + 1;
} // namespace

QString TeacherDashboardScreen::formatTime(const QDateTime& time) {
    // The server's times are UTC; the teacher reads the local time.
    return datetime::displayText(time);
}

TeacherDashboardScreen::TeacherDashboardScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router,
                                               Dialogs& dialogs, QWidget* parent)
    : PageScaffold(QString(), parent)
    , _auth(auth)
    , _hub(hub)
    , _router(router)
    , _dialogs(dialogs)
    , _sessions(new ClassSessionListModel(hub, this))
    , _scheduled(new QSortFilterProxyModel(this))
    , _programs(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("TeacherDashboardScreen"));
    // Only the classes that are not live yet are listed as scheduled.
    _scheduled->setSourceModel(_sessions);
    _scheduled->setFilterRole(ClassSessionListModel::IsLiveRole);
    _scheduled->setFilterFixedString(QStringLiteral("false"));

    _supervisorButton = new QToolButton;
    _supervisorButton->setObjectName(QStringLiteral("supervisorButton"));
    _supervisorButton->setFont(materialicons::font(24));
    _supervisorButton->setText(QStringLiteral("supervisor_account"));
    _supervisorButton->setAutoRaise(true);
    _supervisorButton->setCursor(Qt::PointingHandCursor);
    connect(_supervisorButton, &QToolButton::clicked, this, [this] { _router.go(QStringLiteral("/supervisor")); });
    addTitleBarWidget(_supervisorButton);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 20, 16, 24);
    layout->setSpacing(8);

    _greeting = new QLabel;
    _greeting->setObjectName(QStringLiteral("teacherGreeting"));
    _greeting->setTextFormat(Qt::PlainText);
    QFont big = _greeting->font();
    big.setBold(true);
    big.setPointSizeF(18);
    _greeting->setFont(big);
    _greeting->setStyleSheet(QStringLiteral("color: %1;").arg(kNavy.name()));
    layout->addWidget(_greeting);
    _summary = new QLabel;
    _summary->setWordWrap(true);
    _summary->setStyleSheet(QStringLiteral("color: #757575;"));
    layout->addWidget(_summary);

    _spinner = new Spinner(32);
    _spinner->setObjectName(QStringLiteral("teacherSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);

    _errorRow = new QWidget;
    _errorRow->setObjectName(QStringLiteral("teacherErrorRow"));
    auto* errorLayout = new QHBoxLayout(_errorRow);
    errorLayout->setContentsMargins(4, 0, 4, 0);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("teacherError"));
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorRed.name()));
    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("teacherRetry"));
    _retry->setFlat(true);
    _retry->setCursor(Qt::PointingHandCursor);
    connect(_retry, &QPushButton::clicked, this, [this] { (void)_hub.retry(); });
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry);
    errorLayout->addStretch(1);
    layout->addWidget(_errorRow);

    _scheduledTitle = new SectionTitle(QString());
    layout->addWidget(_scheduledTitle);
    _scheduledList = new CardListView([this](const QModelIndex& index) {
        CardContent card;
        card.icon = QStringLiteral("schedule");
        card.iconColor = kGold;
        card.iconGround = faint(kGold, 0.14);
        card.title = index.data(ClassSessionListModel::HeadingRole).toString();
        card.subtitle = formatTime(index.data(ClassSessionListModel::StartTimeRole).toDateTime());
        card.actionText = tr("بدء");
        card.actionEnabled = !_starting;
        return card;
    });
    _scheduledList->setObjectName(QStringLiteral("scheduledList"));
    _scheduledList->setModel(_scheduled);
    connect(_scheduledList, &CardListView::actionTriggered, this, [this](const QModelIndex& index) {
        if (!_starting)
            (void)_startScheduled(index.data(ClassSessionListModel::IdRole).toString());
    });
    layout->addWidget(_scheduledList);

    _programsTitle = new SectionTitle(QString());
    layout->addWidget(_programsTitle);
    _noPrograms = new QLabel;
    _noPrograms->setObjectName(QStringLiteral("noProgramsNote"));
    _noPrograms->setWordWrap(true);
    _noPrograms->setAlignment(Qt::AlignCenter);
    _noPrograms->setStyleSheet(QStringLiteral("color: #757575; padding: 12px;"));
    layout->addWidget(_noPrograms);
    _programsList = new CardListView([this](const QModelIndex& index) {
        const int at = index.data(kProgramIndexRole).toInt();
        CardContent card;
        card.icon = QStringLiteral("videocam");
        card.iconColor = kTeal;
        card.iconGround = faint(kTeal, 0.12);
        if (at < 0 || at >= _hub.programs().size())
            return card;
        const TeacherProgram& program = _hub.programs().at(at);
        card.title = program.title;
        // Server texts are isolated, so that an Arabic grade or subject keeps its place in an English line.
        card.subtitle = tr("%1 • %2/%3 طالب")
                            .arg(isolate(program.gradeLevel), QString::number(program.enrolledCount),
                                 QString::number(program.maxStudents));
        if (!program.subjects.isEmpty())
            card.subtitle += QStringLiteral(" • ") + isolate(program.subjects.join(tr("، ")));
        card.actionText = tr("بدء الحصة");
        card.actionEnabled = !_starting;
        return card;
    });
    _programsList->setObjectName(QStringLiteral("programsList"));
    _programsList->setModel(_programs);
    connect(_programsList, &CardListView::actionTriggered, this, [this](const QModelIndex& index) {
        const int at = index.data(kProgramIndexRole).toInt();
        if (!_starting && at >= 0 && at < _hub.programs().size())
            (void)_startProgramClass(_hub.programs().at(at));
    });
    layout->addWidget(_programsList);
    layout->addStretch(1);

    _area = PullRefreshArea::aroundColumn(this, column, kColumnWidth, QStringLiteral("teacherHomeContent"));
    _area->setRefreshAction([this] { return _hub.loadTeacher(); });
    setBody(new BrandWatermark(_area, BrandWatermark::page()));

    connect(&_hub, &SessionsHubProvider::changed, this, &TeacherDashboardScreen::_redraw);
    connect(&_auth, &AuthProvider::changed, this, &TeacherDashboardScreen::_redraw);
    _retranslate();
}

void TeacherDashboardScreen::_retranslate() {
    setTitle(tr("لوحة المدرس"));
    _supervisorButton->setToolTip(tr("واجهة المشرف"));
    _supervisorButton->setAccessibleName(tr("واجهة المشرف"));
    _summary->setText(tr("إليك ملخص أدائك المالي والأكاديمي لهذا الأسبوع"));
    _retry->setText(tr("إعادة المحاولة"));
    _scheduledTitle->setTitle(tr("الحصص المجدولة"));
    _programsTitle->setTitle(tr("برامجي"));
    _noPrograms->setText(tr("لم تُسند إليك برامج بعد. ستظهر هنا فور إسنادها من الإدارة."));
    _redraw();
}

void TeacherDashboardScreen::changeEvent(QEvent* event) {
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void TeacherDashboardScreen::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    _ensureLoaded();
}

void TeacherDashboardScreen::_redraw() {
    _greeting->setText(tr("مرحباً، %1").arg(_auth.displayName() ? isolate(*_auth.displayName()) : tr("المدرس")));
    _supervisorButton->setVisible(_auth.isSupervisor());
    const bool loaded = _hub.isLoaded();
    _spinner->setVisible(_hub.isLoading() && !loaded);
    _errorRow->setVisible(_hub.error().has_value());
    _errorText->setText(tr("تعذّر تحميل البيانات: %1").arg(isolate(_hub.error().value_or(QString()))));

    // The programs, as rows that point into the hub's list (it is replaced whole on every load).
    if (_programs->rowCount() != _hub.programs().size()) {
        _programs->clear();
        for (int i = 0; i < _hub.programs().size(); ++i) {
            auto* item = new QStandardItem;
            item->setData(i, kProgramIndexRole);
            _programs->appendRow(item);
        }
    } else if (_programs->rowCount() > 0) {
        Q_EMIT _programs->dataChanged(_programs->index(0, 0), _programs->index(_programs->rowCount() - 1, 0));
    }
    _scheduledTitle->setVisible(_scheduled->rowCount() > 0);
    _scheduledList->setVisible(_scheduled->rowCount() > 0);
    _noPrograms->setVisible(loaded && _hub.programs().isEmpty());
    _programsList->setVisible(!_hub.programs().isEmpty());
    _scheduledList->viewport()->update();
    _ensureLoaded();
}

void TeacherDashboardScreen::_ensureLoaded() {
    if (_ensureQueued)
        return;
    _ensureQueued = true;
    QTimer::singleShot(0, this, [this] {
        _ensureQueued = false;
        if (_auth.status() == AuthStatus::authenticated)
            _hub.ensureLoaded(_auth.userId(), true);
    });
}

QCoro::Task<> TeacherDashboardScreen::_startProgramClass(TeacherProgram program) {
    QPointer<TeacherDashboardScreen> self(this);
    // 1. The subject: the only one at once, else the teacher's choice.
    std::optional<QString> subject;
    if (program.subjects.size() == 1) {
        subject = program.subjects.first();
    } else {
        const std::optional<int> chosen = co_await _dialogs.choose(this, tr("اختر المادة"), program.subjects);
        if (chosen && *chosen >= 0 && *chosen < program.subjects.size())
            subject = program.subjects.at(*chosen);
    }
    if (!self || !subject)
        co_return;
    // 2. The class of this program and subject that is live already, else a new one.
    std::optional<ClassSessionModel> session;
    for (const ClassSessionModel& candidate : _hub.sessions()) {
        if (candidate.isLive && candidate.programId == program.id && candidate.subject == *subject) {
            session = candidate;
            break;
        }
    }
    if (session) {
        _enterClass(*session);
        co_return;
    }
    _starting = true;
    _redraw();
    std::optional<QString> failure;
    try {
        session = co_await _hub.startClass(program, *subject);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    _starting = false;
    _redraw();
    if (failure)
        _showStartFailure(*failure);
    else
        _enterClass(*session);
}

QCoro::Task<> TeacherDashboardScreen::_startScheduled(QString sessionId) {
    QPointer<TeacherDashboardScreen> self(this);
    _starting = true;
    _redraw();
    std::optional<ClassSessionModel> session;
    std::optional<QString> failure;
    try {
        session = co_await _hub.goLive(sessionId);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    _starting = false;
    _redraw();
    if (failure)
        _showStartFailure(*failure);
    else
        _enterClass(*session);
}

void TeacherDashboardScreen::_enterClass(const ClassSessionModel& session) {
    if (!isVisible())
        return;
    LiveClassroomArgs args;
    args.subject = session.subject;
    args.teacherView = true;
    args.sessionId = session.id;
    args.channelName = session.agoraChannel;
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
