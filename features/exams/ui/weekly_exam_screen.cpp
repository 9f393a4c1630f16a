/*
 * Runs one visit of a student to a weekly exam. ExamAttempt holds the state; this widget draws it
 * again on its changed signal, passes choices and submits to it, and moves to the result or
 * cancelled page on its exited signal. The attempt begins after the page is first shown. While a
 * question is in view, _syncLock keeps the clipboard block and an application-wide event filter in
 * place. A focus observer reports leaving the window to the attempt, and a violation it accepts is
 * passed on to monitoring.
 */
#include "features/exams/ui/weekly_exam_screen.h"

#include "core/components/ui/centered_column.h"
#include "core/components/ui/clipboard.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/spinner.h"
#include "core/observers/focus_monitor_observer.h"
#include "core/router/app_router.h"
#include "core/utils/bidi_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/exams/services/exam_engine_service.h"
#include "features/exams/state/exam_test_hooks.h"
#include "features/monitoring/state/monitoring_provider.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 720;
const QString kHomePath = QStringLiteral("/student");

// These are the indexes in _views, so the constructor has to insert the pages in this same order.
enum Page { loadingPage, failedPage, questionPage, stoppedPage };

// Changes one colour role and keeps the rest of the widget's palette.
void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* mutedLabel(const QString& text = QString()) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    paint(label, QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    return label;
}

// Tests both fixed keys and the platform's standard sequences, because the shortcuts for back,
// close, quit and reload differ between systems.
bool leavesPage(const QKeyEvent* key) {
    return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back || key->key() == Qt::Key_Forward ||
           key->matches(QKeySequence::Back) || key->matches(QKeySequence::Forward) ||
           key->matches(QKeySequence::Close) || key->matches(QKeySequence::Quit) || key->matches(QKeySequence::Refresh);
}

} // namespace

// The order matters: the attempt comes before the observer whose callbacks use it, and the pages
// come before the signals and the first _redraw, which writes to their widgets. The attempt isn't
// begun here but in _open.
WeeklyExamScreen::WeeklyExamScreen(ApiClient& api, std::shared_ptr<SecureStorageService> storage, Clipboard& clipboard,
                                   AuthProvider& auth, MonitoringProvider& monitoring, AppRouter& router,
                                   WeeklyExamArgs args, ExamAttempt::Timing timing, QWidget* parent)
    : QWidget(parent)
    , _api(api)
    , _clipboard(clipboard)
    , _auth(auth)
    , _monitoring(monitoring)
    , _router(router)
    , _args(std::move(args))
    , _engine(std::make_unique<ExamEngineService>(api)) {
    setObjectName(QStringLiteral("WeeklyExamScreen"));
    _attempt = std::make_unique<ExamAttempt>(*_engine, std::move(storage), _args.examId, _args.attemptId, timing);
    // Watching the window comes first, before any other start-up work.
    _focus =
        new FocusMonitorObserver([this] { return _attempt->isMonitoring(); }, [this] { _onFocusViolation(); }, this);
    _focus->start();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildBar());
    _views = new QStackedWidget;
    auto* spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner);
    auto* wheel = new Spinner(40);
    wheel->setObjectName(QStringLiteral("examSpinner"));
    spinnerLayout->addWidget(wheel, 0, Qt::AlignCenter);
    _views->insertWidget(loadingPage, spinner);
    _views->insertWidget(failedPage, _buildStartFailed());
    _views->insertWidget(questionPage, _buildQuestion());
    _views->insertWidget(stoppedPage, _buildStopped());
    layout->addWidget(_views, 1);

    connect(_attempt.get(), &ExamAttempt::changed, this, &WeeklyExamScreen::_redraw);
    connect(_attempt.get(), &ExamAttempt::exited, this, &WeeklyExamScreen::_onExited);
    // Another user (or none) from now on: this visit is over.
    _auth.onUserChanged(this, [attempt = _attempt.get()] { attempt->end(); });
    // Nothing has been signalled yet, so the first state is drawn by hand.
    _redraw();
}

// Undoes the page's hold on the application first, then stops the observer, and ends the attempt
// last. The observer's callbacks use _attempt, so it must be silenced before the attempt is
// destroyed; as a child object it is itself deleted only later, by the QWidget base.
WeeklyExamScreen::~WeeklyExamScreen() {
    _lock.reset();
    // Does nothing if the filter isn't installed, so it needs no check for whether a question was
    // in view.
    qApp->removeEventFilter(this);
    _focus->dispose();
    // The visit ends before the service it waits on goes.
    _attempt.reset();
}

QWidget* WeeklyExamScreen::_buildBar() {
    _bar = new QWidget;
    _bar->setObjectName(QStringLiteral("examBar"));
    // Without this the bar wouldn't paint the Window colour that _redraw gives it.
    _bar->setAutoFillBackground(true);
    _bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(16, 8, 16, 8);
    _title = plainLabel();
    _title->setObjectName(QStringLiteral("examTitle"));
    QFont font = _title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    _title->setFont(font);
    _timer = new QLabel;
    _timer->setObjectName(QStringLiteral("examTimer"));
    _timer->setFont(font);
    // Minutes and seconds read left to right in both directions.
    _timer->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(_title, 1);
    row->addWidget(_timer);
    return _bar;
}

// Shown when the attempt couldn't start. The text is filled in by _redraw, and since the back keys
// are refused, the page offers its own button to leave.
QWidget* WeeklyExamScreen::_buildStartFailed() {
    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->addStretch(1);
    _failedText = plainLabel();
    _failedText->setObjectName(QStringLiteral("startFailedText"));
    _failedText->setAlignment(Qt::AlignCenter);
    _failedText->setWordWrap(true);
    column->addWidget(_failedText);
    column->addSpacing(16);
    _backHome = new QPushButton(tr("رجوع"));
    _backHome->setObjectName(QStringLiteral("examBackButton"));
    // Lets Enter press the button while it has the focus, not just Space.
    _backHome->setAutoDefault(true);
    connect(_backHome, &QPushButton::clicked, this, [this] { _router.go(kHomePath); });
    column->addWidget(_backHome, 0, Qt::AlignCenter);
    column->addStretch(2);
    return body;
}

// Builds the frame of the question page once. The option rows are missing here because their
// number depends on the question; _drawQuestion adds them to _optionsColumn.
QWidget* WeeklyExamScreen::_buildQuestion() {
    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->setSpacing(10);

    auto* lock = new QWidget;
    lock->setObjectName(QStringLiteral("lockNotice"));
    lock->setAutoFillBackground(true);
    paint(lock, QPalette::Window, QColor(0xD3, 0x2F, 0x2F, 24));
    auto* lockRow = new QHBoxLayout(lock);
    auto* lockIcon = new QLabel(QStringLiteral("lock_clock"));
    lockIcon->setFont(materialicons::font(22));
    paint(lockIcon, QPalette::WindowText, QColor::fromRgba(kBarColour));
    auto* lockText =
        new QLabel(tr("وضع القفل مفعّل: مغادرة التطبيق تُلغي الاختبار فوراً، ولا يمكن الرجوع للسؤال السابق."));
    lockText->setWordWrap(true);
    lockRow->addWidget(lockIcon);
    lockRow->addWidget(lockText, 1);
    column->addWidget(lock);

    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("examProgress"));
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(8);
    column->addWidget(_progress);
    _counter = mutedLabel();
    _counter->setObjectName(QStringLiteral("questionCounter"));
    column->addWidget(_counter);

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("questionCard"));
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(10);
    _questionText = plainLabel();
    _questionText->setObjectName(QStringLiteral("questionText"));
    _questionText->setWordWrap(true);
    QFont big = _questionText->font();
    big.setBold(true);
    big.setPointSizeF(17);
    _questionText->setFont(big);
    cardLayout->addWidget(_questionText);
    _optionsColumn = new QVBoxLayout;
    _optionsColumn->setSpacing(8);
    cardLayout->addLayout(_optionsColumn);
    column->addWidget(card);
    _options = new QButtonGroup(this);
    _options->setExclusive(true);
    // idClicked comes from the student's action and not from setChecked, so when _drawQuestion
    // restores the mark it doesn't count as a new choice.
    connect(_options, &QButtonGroup::idClicked, this, [this](int index) { _attempt->choose(index); });

    _error = plainLabel();
    _error->setObjectName(QStringLiteral("examError"));
    _error->setWordWrap(true);
    paint(_error, QPalette::WindowText, QColor::fromRgba(kBarColour));
    column->addWidget(_error);

    // Its text and enabled state are set by _drawQuestion.
    _submit = new QPushButton;
    _submit->setObjectName(QStringLiteral("examSubmit"));
    _submit->setProperty("raised", true);
    _submit->setMinimumHeight(48);
    _submit->setAutoDefault(true);
    connect(_submit, &QPushButton::clicked, this, [this] { _attempt->submit(); });
    column->addWidget(_submit);
    column->addStretch(1);
    return body;
}

// Shown while the attempt is stopped. It has no button: the page is left when the attempt signals
// exited and _onExited moves on.
QWidget* WeeklyExamScreen::_buildStopped() {
    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->addStretch(1);
    _stoppedText = plainLabel();
    _stoppedText->setObjectName(QStringLiteral("stoppedText"));
    _stoppedText->setAlignment(Qt::AlignCenter);
    _stoppedText->setWordWrap(true);
    column->addWidget(_stoppedText);
    column->addStretch(2);
    return body;
}

void WeeklyExamScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it becomes visible again, for example after being
    // hidden. The flag makes sure the exam is begun once.
    if (_opened)
        return;
    _opened = true;
    // After the first frame, and only while the page is still here.
    QTimer::singleShot(0, this, &WeeklyExamScreen::_open);
}

// Monitoring starts before the attempt, so if the attempt ends quickly, _onExited has something to
// end.
void WeeklyExamScreen::_open() {
    _monitoring.beginMonitoring(_args.subject);
    _attempt->begin();
}

// Draws the whole page from the attempt's present state, so it can be called at any time and any
// number of times. It keeps no state of its own apart from the flag for the test hook.
void WeeklyExamScreen::_redraw() {
    const ExamAttempt::View view = _attempt->view();
    const bool stopped = view == ExamAttempt::View::stopped;
    // A stopped exam takes the bar back to the ordinary window colours. The title follows, since
    // white text would be hard to read there; the timer can stay white because it is hidden in
    // that state.
    paint(_bar, QPalette::Window, stopped ? palette().color(QPalette::Window) : QColor::fromRgba(kBarColour));
    paint(_title, QPalette::WindowText, stopped ? palette().color(QPalette::WindowText) : QColor(Qt::white));
    paint(_timer, QPalette::WindowText, Qt::white);
    setPlainText(_title, stopped ? tr("الاختبار متوقف") : tr("اختبار %1").arg(isolate(_args.subject)));
    // There is no time to show until a question has arrived.
    _timer->setVisible(!stopped && _attempt->question());
    _timer->setText(ExamAttempt::formatTime(_attempt->secondsLeft()));
    // Both the failed and the stopped page use the attempt's error when there is one and a general
    // text otherwise.
    const QString error = _attempt->error().value_or(QString());
    switch (view) {
    case ExamAttempt::View::loading:
        _views->setCurrentIndex(loadingPage);
        break;
    case ExamAttempt::View::startFailed:
        setPlainText(_failedText, error.isEmpty() ? tr("تعذّر بدء الاختبار") : error);
        _views->setCurrentIndex(failedPage);
        break;
    case ExamAttempt::View::question:
        // Filled in before the page is switched, so the previous contents don't come into view.
        _drawQuestion();
        _views->setCurrentIndex(questionPage);
        break;
    case ExamAttempt::View::stopped:
        setPlainText(_stoppedText, error.isEmpty() ? tr("جارٍ تثبيت إغلاق الاختبار وإبلاغ ولي الأمر…") : error);
        _views->setCurrentIndex(stoppedPage);
        break;
    }
    // Runs on every redraw, so the lock follows the view whichever way the view changed.
    _syncLock();
    if (view == ExamAttempt::View::question && !_testLeaveDone && examtesthooks::leaveOnFirstQuestion()) {
        // The view stays on questions over many redraws; the flag makes the simulated leaving
        // happen once.
        _testLeaveDone = true;
        // Put off to the next turn of the event loop, so the violation isn't raised in the middle
        // of this redraw, which may itself be running from the attempt's changed signal.
        QTimer::singleShot(0, this, [this] { _focus->handleStateChange(Qt::ApplicationInactive); });
    }
}

// Called in the question view, where the attempt has a question to dereference. The text and rows
// are rebuilt for a new question; progress, marks, error and the submit button are refreshed each
// time.
void WeeklyExamScreen::_drawQuestion() {
    const ExamQuestion& question = *_attempt->question();
    const int total = _attempt->total();
    // Positions count from 0: position 4 in an exam of 10 shows as question 5 of 10 and fills the
    // bar to 5.
    const int n = question.position + 1;
    // Rows are kept while the question is the same, so a redraw doesn't take away the keyboard
    // focus or break off a click in progress. Both id and position are compared, so a change in
    // either rebuilds them.
    if (_drawnQuestion != question.id || _drawnPosition != question.position) {
        _drawnQuestion = question.id;
        _drawnPosition = question.position;
        // buttons() returns a list of its own, so removing from the group inside the loop is fine.
        // The old rows leave the group at once, though they are deleted later; otherwise they
        // would share ids with the new rows and turn up in the loop below.
        for (QAbstractButton* old : _options->buttons()) {
            _options->removeButton(old);
            old->deleteLater();
        }
        setPlainText(_questionText, question.text);
        for (qsizetype i = 0; i < question.options.size(); ++i) {
            auto* row = new QRadioButton(menuText(question.options.at(i)));
            row->setObjectName(QStringLiteral("option_%1").arg(i));
            row->setProperty("examOption", true);
            row->setMinimumHeight(44);
            // The id is the option's index, the value that choose() receives and that chosen() is
            // compared with.
            _options->addButton(row, int(i));
            _optionsColumn->addWidget(row);
        }
    }
    _progress->setRange(0, total);
    _progress->setValue(n);
    _counter->setText(tr("السؤال %1 من %2").arg(QString::number(n), QString::number(total)));
    const std::optional<int> chosen = _attempt->chosen();
    const bool submitting = _attempt->submitting();
    for (QAbstractButton* row : _options->buttons()) {
        const int index = _options->id(row);
        // An empty optional equals no index, so no row is marked before the first choice.
        const bool isChosen = chosen == index;
        row->setEnabled(!submitting);
        if (row->isChecked() != isChosen) {
            // An exclusive group refuses to uncheck its checked button, so the old mark couldn't
            // be cleared without lifting the rule for a moment. The loop sets each row separately,
            // so at most one ends up marked.
            _options->setExclusive(false);
            row->setChecked(isChosen);
            _options->setExclusive(true);
        }
        row->setStyleSheet(isChosen ? QStringLiteral("QRadioButton { border: 2px solid #0F7C82; border-radius: 10px;"
                                                     " background: rgba(15,124,130,0.08); padding: 8px; }")
                                    : QStringLiteral("QRadioButton { border: 1px solid #BDBDBD; border-radius: 10px;"
                                                     " padding: 8px; }"));
    }
    setPlainText(_error, _attempt->error().value_or(QString()));
    _error->setVisible(_attempt->error().has_value());
    _submit->setEnabled(!submitting);
    // While sending, the text is three dots; otherwise it tells whether this press hands in the
    // exam or goes to the next question.
    _submit->setText(submitting                 ? QStringLiteral("...")
                     : _attempt->lastQuestion() ? tr("تسليم الاختبار")
                                                : tr("التالي"));
}

// While a question is shown: the clipboard, drag and drop and the selection are blocked for the page, and no
// shortcut of the window runs (the back keys, reload, close).
void WeeklyExamScreen::_syncLock() {
    const bool wanted = _attempt->view() == ExamAttempt::View::question;
    // Acts on a change alone. Redraws within the question view leave the existing block and filter
    // as they are.
    if (wanted == locked())
        return;
    if (wanted) {
        // The block is held through _lock, and resetting _lock gives it up.
        _lock = _clipboard.block(this);
        // Installed on the application, because a filter on this widget alone wouldn't see keys
        // sent to its children or shortcuts of the surrounding window.
        qApp->installEventFilter(this);
    } else {
        _lock.reset();
        qApp->removeEventFilter(this);
    }
}

// Installed by _syncLock while a question is shown. Returning true drops the event before its
// target sees it; other events go through unchanged.
bool WeeklyExamScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // The type is tested before leavesPage, so the cast to QKeyEvent is done for ShortcutOverride,
    // which is a key event, and not for Shortcut, which isn't.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        // Every shortcut of the application's windows is held off while a question is shown.
        if (event->type() == QEvent::Shortcut || leavesPage(static_cast<QKeyEvent*>(event))) {
            // Accepting a ShortcutOverride tells Qt not to look for a matching shortcut. The key
            // then arrives as an ordinary KeyPress, which is dropped in the next case.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (leavesPage(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // The side buttons of a mouse mean back and forward, so they are dropped like the matching
        // keys.
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton)
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WeeklyExamScreen::keyPressEvent(QKeyEvent* event) {
    // The back action is refused in every state.
    if (leavesPage(event)) {
        // An accepted key isn't passed on to the parent widget, where it could still trigger
        // something. This covers the views in which the event filter isn't installed.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The attempt decides whether leaving the window counts. If it answers false, nothing is reported.
void WeeklyExamScreen::_onFocusViolation() {
    if (!_attempt->focusViolation())
        return;
    // There may be no active child; the violation is then reported without a name.
    const std::optional<StudentChildModel> child = _auth.activeChild();
    _monitoring.reportExamViolation(child ? std::optional(child->name) : std::nullopt, _args.subject);
}

// The single place where a visit leads on to its outcome. Monitoring is ended first, for both
// outcomes, before the router moves away from this page.
void WeeklyExamScreen::_onExited(ExamAttempt::Exit exit) {
    _monitoring.endMonitoring();
    // A cancelled exam has no score to show, so just the subject goes along; a finished one also
    // takes score, total and whether it was passed.
    if (exit.cancelled) {
        const ExamCancelledArgs cancelled{.subject = _args.subject};
        _router.replace(cancelled.uri(), cancelled.toExtra());
        return;
    }
    const ExamResultArgs result{
        .subject = _args.subject, .score = exit.score, .total = exit.total, .passed = exit.passed};
    _router.replace(result.uri(), result.toExtra());
}
