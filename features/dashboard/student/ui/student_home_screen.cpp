#include "features/dashboard/student/ui/student_home_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/card_list_view.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/premium_card.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/section_title.h"
#include "core/components/ui/spinner.h"
#include "core/router/app_router.h"
#include "core/utils/bidi_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/live_classroom/models/class_session_list_model.h"
#include "features/live_classroom/models/live_classroom_args.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/monitoring/models/exam_route_args.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kColumnWidth = 820;
const QColor kLiveGreen = QColor::fromRgba(0xFF2E7D32);
const QColor kErrorRed = QColor::fromRgba(0xFFD32F2F);
const QColor kGold = QColor::fromRgba(0xFFC9A44C);
const QColor kGrey = QColor::fromRgba(0xFF757575);

QColor faint(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QLabel* greyNote(const QString& name) {
    auto* note = new QLabel;
    note->setObjectName(name);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: #757575; padding: 12px;"));
    return note;
}
} // namespace

StudentHomeScreen::StudentHomeScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router,
                                     std::function<void()> openAssignments, QWidget* parent)
    : PageScaffold(QString(), parent)
    , _auth(auth)
    , _hub(hub)
    , _router(router)
    , _openAssignments(std::move(openAssignments))
    , _sessions(new ClassSessionListModel(hub, this))
    , _exams(new AvailableExamListModel(hub, this)) {
    setObjectName(QStringLiteral("StudentHomeScreen"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 20, 16, 24);
    layout->setSpacing(8);

    // The assignments card: icon, label, and an arrow at the end pointing onwards.
    _assignmentsCard = new PremiumCard;
    _assignmentsCard->setObjectName(QStringLiteral("assignmentsCard"));
    _assignmentsCard->setClickable(true);
    auto* cardRow = new QWidget;
    auto* row = new QHBoxLayout(cardRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel(QStringLiteral("assignment"));
    icon->setFont(materialicons::font(28));
    icon->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    _assignmentsLabel = new QLabel;
    QFont bold = _assignmentsLabel->font();
    bold.setBold(true);
    _assignmentsLabel->setFont(bold);
    _assignmentsArrow = new QLabel;
    _assignmentsArrow->setFont(materialicons::font(24));
    row->addWidget(icon);
    row->addWidget(_assignmentsLabel, 1);
    row->addWidget(_assignmentsArrow);
    _assignmentsCard->setContent(cardRow);
    connect(_assignmentsCard, &PremiumCard::clicked, this, [this] {
        if (_openAssignments)
            _openAssignments();
    });
    auto* cardInset = new QHBoxLayout;
    cardInset->setContentsMargins(6, 0, 6, 0);
    cardInset->addWidget(_assignmentsCard);
    layout->addLayout(cardInset);

    _sessionsTitle = new SectionTitle(QString());
    layout->addWidget(_sessionsTitle);
    _spinner = new Spinner(32);
    _spinner->setObjectName(QStringLiteral("sessionsSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);

    _errorRow = new QWidget;
    _errorRow->setObjectName(QStringLiteral("sessionsErrorRow"));
    auto* errorLayout = new QHBoxLayout(_errorRow);
    errorLayout->setContentsMargins(4, 0, 4, 0);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("sessionsError"));
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    QFont small = _errorText->font();
    if (small.pixelSize() > 0)
        small.setPixelSize(std::max(11, small.pixelSize() - 2));
    _errorText->setFont(small);
    _errorText->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorRed.name()));
    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("sessionsRetry"));
    _retry->setFlat(true);
    _retry->setCursor(Qt::PointingHandCursor);
    connect(_retry, &QPushButton::clicked, this, [this] { (void)_hub.retry(); });
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry);
    errorLayout->addStretch(1);
    layout->addWidget(_errorRow);

    _noSessions = greyNote(QStringLiteral("noSessionsNote"));
    layout->addWidget(_noSessions);

    _sessionsList = new CardListView([this](const QModelIndex& index) {
        const bool live = index.data(ClassSessionListModel::IsLiveRole).toBool();
        CardContent card;
        card.icon = live ? QStringLiteral("lock_open") : QStringLiteral("lock");
        card.iconColor = live ? kLiveGreen : kGrey;
        card.iconGround = faint(live ? kLiveGreen : kGrey, 0.12);
        card.title = index.data(ClassSessionListModel::HeadingRole).toString();
        card.subtitle =
            live ? tr("متاحة الآن - %1").arg(isolate(index.data(ClassSessionListModel::TeacherNameRole).toString()))
                 : tr("ستُفتح عندما يبدأها المدرس");
        card.subtitleColor = live ? kLiveGreen : kGrey;
        card.actionText = tr("دخول الحصة");
        card.actionEnabled = live;
        return card;
    });
    _sessionsList->setObjectName(QStringLiteral("sessionsList"));
    _sessionsList->setModel(_sessions);
    connect(_sessionsList, &CardListView::actionTriggered, this,
            [this](const QModelIndex& index) { _enterSession(index.row()); });
    layout->addWidget(_sessionsList);

    _examsTitle = new SectionTitle(QString());
    layout->addWidget(_examsTitle);
    _noExams = greyNote(QStringLiteral("noExamsNote"));
    layout->addWidget(_noExams);
    _examsList = new CardListView([this](const QModelIndex& index) {
        CardContent card;
        card.icon = QStringLiteral("quiz");
        card.iconColor = kGold;
        card.iconGround = faint(kGold, 0.14);
        card.title = index.data(AvailableExamListModel::TitleRole).toString();
        // One arg() call: a "%1" inside a server text stays as it is.
        card.subtitle = tr("%1 - %2 أسئلة - %3")
                            .arg(isolate(index.data(AvailableExamListModel::SubjectRole).toString()),
                                 QString::number(index.data(AvailableExamListModel::QuestionCountRole).toInt()),
                                 isolate(index.data(AvailableExamListModel::TeacherNameRole).toString()));
        card.actionText =
            index.data(AvailableExamListModel::AttemptIdRole).isNull() ? tr("بدء الاختبار") : tr("متابعة");
        card.actionEnabled = true;
        return card;
    });
    _examsList->setObjectName(QStringLiteral("examsList"));
    _examsList->setModel(_exams);
    connect(_examsList, &CardListView::actionTriggered, this,
            [this](const QModelIndex& index) { _openExam(index.row()); });
    layout->addWidget(_examsList);
    layout->addStretch(1);

    _area = PullRefreshArea::aroundColumn(this, column, kColumnWidth, QStringLiteral("studentHomeContent"));
    _area->setRefreshAction([this] { return _hub.loadStudent(); });
    setBody(new BrandWatermark(_area, BrandWatermark::page()));

    connect(&_hub, &SessionsHubProvider::changed, this, &StudentHomeScreen::_redraw);
    connect(&_auth, &AuthProvider::changed, this, &StudentHomeScreen::_redraw);
    _retranslate();
    _redraw();
}

QString StudentHomeScreen::greeting() const {
    const auto child = _auth.activeChild();
    return tr("مرحباً، %1").arg(child ? isolate(child->name) : tr("الطالب"));
}

void StudentHomeScreen::_retranslate() {
    setTitle(greeting());
    _assignmentsLabel->setText(tr("الواجبات"));
    _sessionsTitle->setTitle(tr("الحصص القادمة"));
    _examsTitle->setTitle(tr("الاختبار الأسبوعي"));
    _retry->setText(tr("إعادة المحاولة"));
    _noSessions->setText(tr("لا توجد حصص قادمة حالياً."));
    _noExams->setText(tr("لا توجد اختبارات متاحة حالياً."));
    _assignmentsArrow->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left")
                                                                    : QStringLiteral("chevron_right"));
    _redraw();
}

void StudentHomeScreen::changeEvent(QEvent* event) {
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        _retranslate();
}

void StudentHomeScreen::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    _ensureLoaded();
}

void StudentHomeScreen::_redraw() {
    setTitle(greeting());
    const bool loaded = _hub.isLoaded();
    _spinner->setVisible(_hub.isLoading() && !loaded);
    _errorRow->setVisible(_hub.error().has_value());
    _errorText->setText(tr("تعذّر تحميل البيانات: %1").arg(isolate(_hub.error().value_or(QString()))));
    _noSessions->setVisible(loaded && _hub.sessions().isEmpty());
    _noExams->setVisible(loaded && _hub.exams().isEmpty());
    _sessionsList->setVisible(_sessions->rowCount() > 0);
    _examsList->setVisible(_exams->rowCount() > 0);
    _ensureLoaded();
}

// After each redraw: the hub loads once per user, so asking again is cheap, and a different user who signed in
// meanwhile gets their own data.
void StudentHomeScreen::_ensureLoaded() {
    if (_ensureQueued)
        return;
    _ensureQueued = true;
    QTimer::singleShot(0, this, [this] {
        _ensureQueued = false;
        if (_auth.status() == AuthStatus::authenticated)
            _hub.ensureLoaded(_auth.userId(), false);
    });
}

void StudentHomeScreen::_enterSession(int row) {
    if (row < 0 || row >= _sessions->rowCount())
        return;
    const ClassSessionModel& session = _sessions->at(row);
    if (!session.isLive)
        return;
    LiveClassroomArgs args;
    args.subject = session.subject;
    args.sessionId = session.id;
    args.channelName = session.agoraChannel;
    _router.push(args.uri(), args.toExtra());
}

void StudentHomeScreen::_openExam(int row) {
    if (row < 0 || row >= _exams->rowCount())
        return;
    const AvailableExam& exam = _exams->at(row);
    const WeeklyExamArgs args{exam.examId, exam.subject, exam.attemptId};
    // Back from the exam (finished, cancelled or left): the list may have changed.
    _router.push(args.uri(), args.toExtra(), this, [this] { (void)_hub.loadStudent(); });
}
