/*
 * Builds a student's start page from an assignments card, the class sessions and the exams, and
 * leads on to a class or an exam when a card's button is pressed. Two list models made over the
 * hub feed card views, whose lambdas turn one row into one card. A change in the hub or in the
 * authentication state runs _redraw(), which passes the load state to both panels and then asks
 * the frame for a load. Texts are set apart from the widgets, in _retranslate(), so a new language
 * needs no rebuilding.
 */
#include "features/dashboard/student/ui/student_home_screen.h"

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/dashboard_frame.h"
#include "core/components/ui/load_state_panel.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/premium_card.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/section_title.h"
#include "core/components/ui/spinner.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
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
#include <QUrl>
#include <QVBoxLayout>

using themecolors::faint;

// The widgets are made without texts, which _retranslate() fills in at the end. The authentication
// state, the hub and the router are held by reference and used from the lambdas below, so they
// must outlive the page.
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
    // The text is the name of a glyph, which the icon font turns into a picture; it must stay
    // untranslated.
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
    // The stretch of 1 gives the label all the spare width, which pushes the arrow to the end of
    // the row.
    row->addWidget(_assignmentsLabel, 1);
    row->addWidget(_assignmentsArrow);
    _assignmentsCard->setContent(cardRow);
    connect(_assignmentsCard, &PremiumCard::clicked, this, [this] {
        // Calling an empty std::function throws std::bad_function_call, so without a callback the
        // click does nothing.
        if (_openAssignments)
            _openAssignments();
    });
    auto* cardInset = new QHBoxLayout;
    cardInset->setContentsMargins(6, 0, 6, 0);
    cardInset->addWidget(_assignmentsCard);
    layout->addLayout(cardInset);

    _sessionsTitle = new SectionTitle(QString());
    layout->addWidget(_sessionsTitle);
    _sessionsList = new CardListView([this](const QModelIndex& index) {
        // Being live decides the icon, the colour, the subtitle and the button together, so a card
        // can't show an open lock beside a disabled button.
        const bool live = index.data(ClassSessionListModel::IsLiveRole).toBool();
        CardContent card;
        card.icon = live ? QStringLiteral("lock_open") : QStringLiteral("lock");
        const QColor colour = live ? themecolors::success : themecolors::note;
        card.iconColor = colour;
        card.iconGround = faint(colour, 0.12);
        card.title = index.data(ClassSessionListModel::HeadingRole).toString();
        card.subtitle =
            live ? tr("متاحة الآن - %1").arg(isolate(index.data(ClassSessionListModel::TeacherNameRole).toString()))
                 : tr("ستُفتح عندما يبدأها المدرس");
        card.subtitleColor = colour;
        card.actionText = tr("دخول الحصة");
        card.actionEnabled = live;
        return card;
    });
    _sessionsList->setObjectName(QStringLiteral("sessionsList"));
    _sessionsList->setModel(_sessions);
    // The view shows _sessions directly, so its row number is also the row in the model. A sorting
    // or filtering proxy in between would break this, and the index would have to be mapped first.
    connect(_sessionsList, &CardListView::actionTriggered, this,
            [this](const QModelIndex& index) { _enterSession(index.row()); });
    // The hub's load shows here once: its spinner and failure under the sessions' heading.
    _sessionsPanel = new LoadStatePanel(_sessionsList);
    _sessionsPanel->spinner()->setObjectName(QStringLiteral("sessionsSpinner"));
    _sessionsPanel->errorRow()->setObjectName(QStringLiteral("sessionsErrorRow"));
    _sessionsPanel->errorLabel()->setObjectName(QStringLiteral("sessionsError"));
    _sessionsPanel->retryButton()->setObjectName(QStringLiteral("sessionsRetry"));
    _sessionsPanel->emptyNote()->setObjectName(QStringLiteral("noSessionsNote"));
    _sessionsPanel->setRetryTask([this] { return _hub.retry(); });
    layout->addWidget(_sessionsPanel);

    _examsTitle = new SectionTitle(QString());
    layout->addWidget(_examsTitle);
    _examsList = new CardListView([this](const QModelIndex& index) {
        CardContent card;
        card.icon = QStringLiteral("quiz");
        card.iconColor = themecolors::gold;
        card.iconGround = faint(themecolors::gold, 0.14);
        card.title = index.data(AvailableExamListModel::TitleRole).toString();
        // One arg() call: a "%1" inside a server text stays as it is.
        card.subtitle = tr("%1 - %2 أسئلة - %3")
                            .arg(isolate(index.data(AvailableExamListModel::SubjectRole).toString()),
                                 QString::number(index.data(AvailableExamListModel::QuestionCountRole).toInt()),
                                 isolate(index.data(AvailableExamListModel::TeacherNameRole).toString()));
        // A null attempt id gives the text for starting the exam; any other value gives the text
        // for continuing it.
        card.actionText =
            index.data(AvailableExamListModel::AttemptIdRole).isNull() ? tr("بدء الاختبار") : tr("متابعة");
        card.actionEnabled = true;
        return card;
    });
    _examsList->setObjectName(QStringLiteral("examsList"));
    _examsList->setModel(_exams);
    connect(_examsList, &CardListView::actionTriggered, this,
            [this](const QModelIndex& index) { _openExam(index.row()); });
    _examsPanel = new LoadStatePanel(_examsList);
    // Both lists come from the same hub, whose spinner and failure already show under the
    // sessions, so this panel is limited to its note for an empty list.
    _examsPanel->setParts(LoadStatePanel::EmptyNotePart);
    _examsPanel->emptyNote()->setObjectName(QStringLiteral("noExamsNote"));
    layout->addWidget(_examsPanel);
    layout->addStretch(1);

    _frame = new DashboardFrame(this, column, QStringLiteral("studentHomeContent"));
    _frame->setRefreshAction([this] { return _hub.loadStudent(); });
    // The first function gives the id of the user to load for, and an empty string while the
    // status is anything but authenticated, even if an id is known. The second passes false to the
    // hub, where the teacher's page passes true.
    _frame->setLoader(
        [this] { return _auth.status() == AuthStatus::authenticated ? _auth.userId().value_or(QString()) : QString(); },
        [this](const QString& userId) { _hub.ensureLoaded(userId, false); });
    setBody(_frame->body());

    // Both connections have the page as receiver, so Qt drops them when it is destroyed. They are
    // made after the widgets, because _redraw() uses the panels and the frame.
    connect(&_hub, &SessionsHubProvider::changed, this, &StudentHomeScreen::_redraw);
    connect(&_auth, &AuthProvider::changed, this, &StudentHomeScreen::_redraw);
    _retranslate();
    _redraw();
}

// With an active child the greeting holds that child's name, isolated so that its writing
// direction leaves the rest of the line alone; without one it holds the general word for a
// student.
QString StudentHomeScreen::greeting() const {
    const auto child = _auth.activeChild();
    return tr("مرحباً، %1").arg(child ? isolate(child->name) : tr("الطالب"));
}

// Uses the labels, titles and panels without checks, so it may run only after the constructor has
// created them.
void StudentHomeScreen::_retranslate() {
    setTitle(greeting());
    _assignmentsLabel->setText(tr("الواجبات"));
    _sessionsTitle->setTitle(tr("الحصص القادمة"));
    _examsTitle->setTitle(tr("الاختبار الأسبوعي"));
    _sessionsPanel->setEmptyText(tr("لا توجد حصص قادمة حالياً."));
    _examsPanel->setEmptyText(tr("لا توجد اختبارات متاحة حالياً."));
    // The end of the row is on the left in a right-to-left layout and on the right otherwise, so
    // the chevron has to turn with it. This is why a change of direction also leads here.
    _assignmentsArrow->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left")
                                                                    : QStringLiteral("chevron_right"));
    _redraw();
}

void StudentHomeScreen::changeEvent(QEvent* event) {
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        _retranslate();
}

PullRefreshArea* StudentHomeScreen::refreshArea() const {
    return _frame->refreshArea();
}

// Safe to run repeatedly: it sets the state afresh from the hub and the models. The title is set
// again because the active child may have changed with the authentication state.
void StudentHomeScreen::_redraw() {
    setTitle(greeting());
    LoadStatus status{_hub.isLoading(), _hub.isLoaded(), _hub.error().value_or(QString()), _sessions->rowCount() == 0};
    _sessionsPanel->setStatus(status);
    // The panels share the loading, loaded and error values and differ only in emptiness. With two
    // sessions and no exams, the first panel gets false and this one true.
    status.empty = _exams->rowCount() == 0;
    _examsPanel->setStatus(status);
    // After each redraw: the hub loads once per user, so asking again is cheap, and a different user who signed
    // in meanwhile gets their own data.
    _frame->requestLoad();
}

void StudentHomeScreen::_enterSession(int row) {
    // An invalid index has row -1, and the model may have shrunk since the card was drawn.
    if (row < 0 || row >= _sessions->rowCount())
        return;
    const ClassSessionModel& session = _sessions->at(row);
    // The button is disabled for a session that isn't live, but the state is checked again here on
    // the current data before anything opens.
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
    // The attempt id goes along with the exam id, so that the exam page learns which attempt a
    // card for continuing refers to.
    const WeeklyExamArgs args{exam.examId, exam.subject, exam.attemptId};
    // Back from the exam (finished, cancelled or left): the list may have changed.
    _router.push(args.uri(), args.toExtra(), this, [this] { (void)_hub.loadStudent(); });
}
