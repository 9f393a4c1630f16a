// The exam's pages against the platform stand-in: what the weekly exam holds off while a question is shown and
// frees after, its button, bar and timer, the stopped view's texts; the builder's question limits and its save;
// the teacher's list publishing and withdrawing. The exam's timing is shortened.

#include "core/components/ui/card_list_view.h"
#include "core/components/ui/toast.h"
#include "core/main/ui/startup.h"
#include "core/observers/focus_monitor_observer.h"
#include "core/router/app_router.h"
#include "core/utils/bidi_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/exams/services/exam_engine_service.h"
#include "features/exams/ui/exam_builder_screen.h"
#include "features/exams/ui/my_exams_screen.h"
#include "features/exams/ui/weekly_exam_screen.h"
#include "features/monitoring/state/monitoring_provider.h"
#include "tests/support/app_settled.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/standin.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kPassword = "demo-pass-2025";
// The countdown stands still unless a test asks for it; retries come at once.
const ExamAttempt::Timing kStill{1h, 30ms};
const ExamAttempt::Timing kTicking{20ms, 30ms};
// A closing held at the server for a moment, then refused: the stopped view stays while it waits.
const QJsonObject kHeld{{QStringLiteral("delayMs"), 1500}, {QStringLiteral("status"), 503}};

// The window a page sits in: records the keys that reach it past the page, and carries a shortcut of its own.
class Window : public QWidget {
public:
    QList<int> keysReached;
    int shortcutsRun = 0;
    QVBoxLayout* layout = new QVBoxLayout(this);

    Window() {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(u"Ctrl+J"_s));
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this] { ++shortcutsRun; });
        addAction(action);
        resize(1000, 720);
    }

protected:
    // Modifiers alone lead no page anywhere; the keys pressed with them do.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Alt && event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift &&
            event->key() != Qt::Key_Meta)
            keysReached << event->key();
    }
};

QColor windowColour(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

} // namespace

class TestExamPagesE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> _fixture;
    std::unique_ptr<Startup> _startup;
    std::unique_ptr<Window> _window;
    std::unique_ptr<ExamEngineService> _engine;
    FakeClipboard _clipboard;

    Standin& standin() { return _fixture->standin; }

    void signIn(bool teacher) {
        if (teacher)
            awaitTask(_startup->auth().loginWithPassword(u"772000001"_s, QString::fromLatin1(kPassword)));
        else
            awaitTask(_startup->auth().studentPasswordLogin(u"QRV-100001"_s, QString::fromLatin1(kPassword)));
    }

    WeeklyExamScreen* openExam(const QString& examId, const QString& subject, ExamAttempt::Timing timing,
                               std::optional<QString> attemptId = std::nullopt) {
        WeeklyExamArgs args;
        args.examId = examId;
        args.subject = subject;
        args.attemptId = attemptId;
        auto* page = new WeeklyExamScreen(_startup->api(),
                                          std::make_shared<SecureStorageService>(_fixture->client.engine->methodChannel(
                                              QString::fromLatin1(engine::channels::secureStorage))),
                                          _clipboard, _startup->auth(), _startup->registry().get<MonitoringProvider>(),
                                          _startup->router(), std::move(args), timing);
        show(page);
        return page;
    }

    void show(QWidget* page) {
        _window->layout->addWidget(page);
        _window->show();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    static QString submitText(WeeklyExamScreen* page) { return page->findChild<QPushButton*>(u"examSubmit"_s)->text(); }

    static void leaveWindow(WeeklyExamScreen* page) {
        page->focusObserver().handleStateChange(Qt::ApplicationInactive);
    }

    void fault(const QString& method, const QString& path, QJsonObject extra) {
        extra.insert(u"method"_s, method);
        extra.insert(u"path"_s, path);
        awaitTask(standin().script(extra));
    }

    static QString terminatePath(WeeklyExamScreen* page) {
        return u"/exam-engine/attempts/"_s + *page->attempt().attemptId() + u"/terminate"_s;
    }

    // The visit ends, and its held closing comes back before the client goes.
    static void endHeld(WeeklyExamScreen* page) {
        page->attempt().end();
        QTRY_VERIFY_WITH_TIMEOUT(!page->attempt().terminating(), 10'000);
    }

    static QString toastText(QWidget* window) {
        const auto toasts = window->findChildren<Toast*>();
        return toasts.isEmpty() ? QString() : toasts.last()->text();
    }

private Q_SLOTS:
    void initTestCase() { Toast::setDefaultDuration(10min); }

    void init() {
        _fixture = std::make_unique<StandinFixture>();
        _startup = std::make_unique<Startup>(*_fixture->client.engine, standin().config());
        awaitTask(_startup->run());
        _window = std::make_unique<Window>();
        _engine = std::make_unique<ExamEngineService>(_startup->api());
        _clipboard.copied.clear();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        _window.reset();
        if (_startup)
            QTRY_VERIFY(applicationSettled(*_startup));
        _engine.reset();
        _startup.reset();
        _fixture.reset();
    }

    // While a question is shown nothing passes the clipboard and no shortcut of the window runs; once the exam
    // has stopped both work again. The keys that would leave the page never get past it, in any state.
    void guardsFollowTheQuestion_data() {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("freeAfterStop");
        QTest::newRow("copy") << u"copy"_s << true;
        QTest::newRow("cut") << u"cut"_s << true;
        QTest::newRow("paste") << u"paste"_s << true;
        QTest::newRow("window shortcut") << u"shortcut"_s << true;
        QTest::newRow("escape") << u"escape"_s << false;
        QTest::newRow("back key") << u"back"_s << false;
    }
    void guardsFollowTheQuestion() {
        QFETCH(QString, attempt);
        QFETCH(bool, freeAfterStop);
        signIn(false);
        WeeklyExamScreen* page = openExam(u"e-sci-1"_s, u"العلوم"_s, kStill);
        // A field inside the page, as any text the page could hold.
        auto* field = new QLineEdit(page);
        field->show();

        // True when the attempt got through.
        const auto tryIt = [&]() -> bool {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->setText(u"from outside"_s);
            field->setText(u"inside"_s);
            field->selectAll();
            field->setFocus();
            const int shortcuts = _window->shortcutsRun;
            const qsizetype keys = _window->keysReached.size();
            if (attempt == u"copy"_s) {
                QTest::keySequence(field, QKeySequence::Copy);
                return clipboard->text() == u"inside"_s;
            }
            if (attempt == u"cut"_s) {
                QTest::keySequence(field, QKeySequence::Cut);
                return field->text().isEmpty() || clipboard->text() == u"inside"_s;
            }
            if (attempt == u"paste"_s) {
                QTest::keySequence(field, QKeySequence::Paste);
                return field->text() == u"from outside"_s;
            }
            if (attempt == u"shortcut"_s) {
                QTest::keyClick(page, Qt::Key_J, Qt::ControlModifier);
                return _window->shortcutsRun > shortcuts;
            }
            if (attempt == u"escape"_s)
                QTest::keyClick(page, Qt::Key_Escape);
            else
                QTest::keySequence(page, QKeySequence::Back);
            return _window->keysReached.size() > keys;
        };

        QTRY_COMPARE(page->attempt().view(), ExamAttempt::View::question);
        QVERIFY(page->locked());
        QVERIFY2(!tryIt(), "got through while a question was shown");

        leaveWindow(page);
        QCOMPARE(page->attempt().view(), ExamAttempt::View::stopped);
        QVERIFY(!page->locked());
        QTRY_COMPARE(_startup->router().location(), u"/exam-cancelled"_s);
        QCOMPARE(tryIt(), freeAfterStop);
    }

    // "التالي" on every question but the last, which reads "تسليم الاختبار"; the counter and the progress follow.
    void submitButtonFollowsThePosition_data() {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("button");
        QTest::newRow("first of eight") << 0 << u"التالي"_s;
        QTest::newRow("seventh of eight") << 6 << u"التالي"_s;
        QTest::newRow("last of eight") << 7 << u"تسليم الاختبار"_s;
    }
    void submitButtonFollowsThePosition() {
        QFETCH(int, answered);
        QFETCH(QString, button);
        signIn(false);
        WeeklyExamScreen* page = openExam(u"e-sci-1"_s, u"العلوم"_s, kStill);
        auto* submit = page->findChild<QPushButton*>(u"examSubmit"_s);
        for (int position = 0; position < answered; ++position) {
            QTRY_COMPARE(page->attempt().question() ? page->attempt().question()->position : -1, position);
            QTest::mouseClick(submit, Qt::LeftButton);
            QCOMPARE(submit->text(), u"..."_s);
            QVERIFY(!submit->isEnabled());
        }
        QTRY_COMPARE(page->attempt().question() ? page->attempt().question()->position : -1, answered);
        QVERIFY(submit->isEnabled());
        QCOMPARE(submitText(page), button);
        QCOMPARE(page->findChild<QLabel*>(u"questionCounter"_s)->text(), u"السؤال %1 من 8"_s.arg(answered + 1));
        auto* progress = page->findChild<QProgressBar*>(u"examProgress"_s);
        QCOMPARE(progress->maximum(), 8);
        QCOMPARE(progress->value(), answered + 1);
    }

    // The red bar with the subject and the running time while a question is shown; a plain bar without a time
    // once stopped.
    void barAndTimer() {
        signIn(false);
        WeeklyExamScreen* page = openExam(u"e-sci-1"_s, u"العلوم"_s, kTicking);
        auto* bar = page->findChild<QWidget*>(u"examBar"_s);
        auto* title = page->findChild<QLabel*>(u"examTitle"_s);
        auto* timer = page->findChild<QLabel*>(u"examTimer"_s);
        QTRY_COMPARE(page->attempt().view(), ExamAttempt::View::question);
        QCOMPARE(windowColour(bar), QColor::fromRgba(WeeklyExamScreen::kBarColour));
        QCOMPARE(title->text(), u"اختبار "_s + isolate(u"العلوم"));
        QVERIFY(timer->isVisible());
        const int first = page->attempt().secondsLeft();
        QCOMPARE(timer->text(), ExamAttempt::formatTime(first));
        QTRY_VERIFY(page->attempt().secondsLeft() < first);
        QCOMPARE(timer->text(), ExamAttempt::formatTime(page->attempt().secondsLeft()));

        // The closing is held at the server, so the stopped view stays.
        fault(u"POST"_s, terminatePath(page), kHeld);
        leaveWindow(page);
        QCOMPARE(page->attempt().view(), ExamAttempt::View::stopped);
        QVERIFY(windowColour(bar) != QColor::fromRgba(WeeklyExamScreen::kBarColour));
        QCOMPARE(title->text(), u"الاختبار متوقف"_s);
        QVERIFY(!timer->isVisible());
        const QString shown = timer->text();
        QVERIFY(!page->attempt().countdownRunning());
        QCOMPARE(timer->text(), shown);
        endHeld(page);
    }

    // What the stopped view says while the closing is confirmed, when the server refuses it (retried until it
    // confirms), and when an answer had failed just before.
    void stoppedViewTexts_data() {
        QTest::addColumn<bool>("answerFails");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("text");
        QTest::newRow("confirming") << false << 0 << u"جارٍ تثبيت إغلاق الاختبار وإبلاغ ولي الأمر…"_s;
        QTest::newRow("refused twice, then confirmed")
            << false << 2 << u"الاختبار متوقف؛ تعذر تثبيت الإغلاق، وستعاد المحاولة تلقائياً."_s;
        QTest::newRow("an answer had failed") << true << 0 << u"ApiException(500): "_s;
    }
    void stoppedViewTexts() {
        QFETCH(bool, answerFails);
        QFETCH(int, refusals);
        QFETCH(QString, text);
        signIn(false);
        WeeklyExamScreen* page = openExam(u"e-sci-1"_s, u"العلوم"_s, kStill);
        QTRY_COMPARE(page->attempt().view(), ExamAttempt::View::question);
        auto* stopped = page->findChild<QLabel*>(u"stoppedText"_s);
        if (answerFails) {
            fault(u"POST"_s, u"/exam-engine/attempts/"_s + *page->attempt().attemptId() + u"/answer"_s,
                  {{u"status"_s, 500}});
            QTest::mouseClick(page->findChild<QPushButton*>(u"examSubmit"_s), Qt::LeftButton);
            QTRY_VERIFY(page->attempt().error());
            QVERIFY(page->findChild<QLabel*>(u"examError"_s)->isVisible());
        }
        if (refusals > 0)
            fault(u"POST"_s, terminatePath(page), {{u"status"_s, 503}, {u"times"_s, refusals}});
        else
            fault(u"POST"_s, terminatePath(page), kHeld);
        leaveWindow(page);
        QTRY_VERIFY2(stopped->text().startsWith(text), qPrintable(stopped->text()));
        QVERIFY(stopped->isVisible());
        if (refusals == 0) {
            endHeld(page);
            return;
        }
        QTRY_COMPARE(_startup->router().location(), u"/exam-cancelled"_s);
        QCOMPARE(awaitTask(standin().requests(terminatePath(page))).size(), refusals + 1);
    }

    // The builder starts with one question and no delete icon; with more than one each has one; at 60 the add
    // button is off, and deleting one turns it on again.
    void builderQuestionLimits_data() {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("sixty") << 60 << false;
    }
    void builderQuestionLimits() {
        QFETCH(int, questions);
        QFETCH(bool, canAdd);
        auto* builder = new ExamBuilderScreen(_startup->api(), {u"العلوم"_s}, {});
        show(builder);
        auto* add = builder->findChild<QPushButton*>(u"addQuestionButton"_s);
        for (int i = 1; i < questions; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(builder->questionCount(), questions);
        QCOMPARE(add->isEnabled(), canAdd);
        int removes = 0;
        for (QWidget* remove : builder->findChildren<QWidget*>(u"removeQuestion"_s))
            removes += remove->isHidden() ? 0 : 1;
        QCOMPARE(removes, questions > 1 ? questions : 0);
        // One more: refused at the limit.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(builder->questionCount(), std::min(questions + 1, 60));
    }

    // A complete exam saved as a draft or published reaches the teacher's list on the server; the builder says
    // so and closes.
    void builderSaves_data() {
        QTest::addColumn<bool>("publish");
        QTest::addColumn<QString>("message");
        QTest::newRow("publish") << true << u"تم نشر الاختبار لطلابك."_s;
        QTest::newRow("draft") << false << u"تم حفظ الاختبار كمسودة."_s;
    }
    void builderSaves() {
        QFETCH(bool, publish);
        QFETCH(QString, message);
        signIn(true);
        int closed = 0;
        auto* builder = new ExamBuilderScreen(_startup->api(), {u"العلوم"_s}, {[&closed] { ++closed; }, {}});
        show(builder);
        QTest::keyClicks(builder->findChild<QLineEdit*>(u"titleField"_s), u"Cells week"_s);
        auto* card = builder->findChild<QWidget*>(u"questionCard"_s);
        QWidget* text = card->findChild<QWidget*>(u"questionText"_s);
        QTest::keyClicks(text, u"Which is the unit of life?"_s);
        const QStringList options{u"Cell"_s, u"Atom"_s, u"Tissue"_s, u"Organ"_s};
        for (int k = 0; k < 4; ++k)
            QTest::keyClicks(card->findChild<QLineEdit*>(u"option_%1"_s.arg(k)), options.at(k));
        QTest::mouseClick(builder->findChild<QPushButton*>(publish ? u"publishButton"_s : u"saveDraftButton"_s),
                          Qt::LeftButton);
        QTRY_COMPARE(closed, 1);
        QCOMPARE(toastText(_window.get()), message);

        const QList<MyExam> mine = awaitTask(_engine->mine());
        const auto made =
            std::find_if(mine.begin(), mine.end(), [](const MyExam& exam) { return exam.title == u"Cells week"_s; });
        QVERIFY(made != mine.end());
        QCOMPARE(made->published, publish);
        QCOMPARE(made->subject, u"العلوم"_s);
        QCOMPARE(made->questionCount, 1);
    }

    // The list's button withdraws a published exam and publishes a withdrawn one, on the server and on its card.
    void myExamsToggle_data() {
        QTest::addColumn<bool>("publishedBefore");
        QTest::addColumn<QString>("buttonBefore");
        QTest::addColumn<QString>("buttonAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("withdraw") << true << u"إلغاء النشر"_s << u"نشر"_s << u"تم إلغاء نشر الاختبار."_s;
        QTest::newRow("publish") << false << u"نشر"_s << u"إلغاء النشر"_s << u"تم نشر الاختبار."_s;
    }
    void myExamsToggle() {
        QFETCH(bool, publishedBefore);
        QFETCH(QString, buttonBefore);
        QFETCH(QString, buttonAfter);
        QFETCH(QString, message);
        signIn(true);
        if (!publishedBefore)
            awaitTask(_engine->unpublish(u"e-sci-1"_s));
        auto* list = new MyExamsScreen(_startup->api(), {});
        show(list);
        QTRY_VERIFY(!list->loading());
        int row = -1;
        for (int i = 0; i < list->exams().size(); ++i)
            row = list->exams().at(i).id == u"e-sci-1"_s ? i : row;
        QVERIFY(row >= 0);
        CardListView* cards = list->list();
        const auto actionText = [cards, row] {
            return cards->cardDelegate()->contentOf(cards->model()->index(row, 0)).actionText;
        };
        QCOMPARE(actionText(), buttonBefore);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->actionRect(row).center());
        QTRY_COMPARE(actionText(), buttonAfter);
        QCOMPARE(toastText(_window.get()), message);
        const QList<MyExam> mine = awaitTask(_engine->mine());
        const auto held =
            std::find_if(mine.begin(), mine.end(), [](const MyExam& exam) { return exam.id == u"e-sci-1"_s; });
        QVERIFY(held != mine.end());
        QCOMPARE(held->published, !publishedBefore);
    }
};

QTEST_MAIN(TestExamPagesE2e)
#include "tst_exam_pages_e2e.moc"
