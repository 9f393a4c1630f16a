/*
 * Builds the teacher's form for a weekly exam and sends it to the server. The subject, title and
 * pass mark sit at the top, followed by one card per question, held in _questions in the order
 * shown. Edits to the set of cards end in _syncButtons, which renumbers them and sets the state of
 * the buttons. Saving gathers the widgets' contents into an ExamDraft, checks it, then creates the
 * exam and, when asked, publishes it by the id the server returned. _saving bars a second send
 * while one is under way.
 */
#include "features/exams/ui/exam_builder_screen.h"

#include "core/components/ui/centered_column.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/toast.h"
#include "core/network/api_exception.h"
#include "features/exams/services/exam_engine_service.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 760;
const QColor kNavy = QColor::fromRgba(0xFF0B2545);
// The pass mark runs from 10 to 100 percent in steps of 5. Both limits must stay multiples of the
// step, because the slider stores percent divided by step.
constexpr int kPassMin = 10;
constexpr int kPassMax = 100;
constexpr int kPassStep = 5;

// "ApiException({statusCode}): {message}" for a failed server call; the display text for anything else.
QString failureText(const std::exception_ptr& failure) {
    // An exception_ptr can't be inspected directly, so it is thrown again here to be sorted by
    // type.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.toString();
    } catch (...) {
        return errorText(failure);
    }
}
QString saveFailedText(const std::exception_ptr& failure) {
    return ExamBuilderScreen::tr("تعذّر الحفظ: %1").arg(failureText(failure));
}

QString savedText(bool publish) {
    return publish ? ExamBuilderScreen::tr("تم نشر الاختبار لطلابك.")
                   : ExamBuilderScreen::tr("تم حفظ الاختبار كمسودة.");
}
} // namespace

// One question being written; its widgets (and the texts in them) go with its card.
struct ExamBuilderScreen::QuestionCard {
    QFrame* card = nullptr;
    QLabel* heading = nullptr;
    QToolButton* remove = nullptr;
    QPlainTextEdit* text = nullptr;
    QButtonGroup* correct = nullptr;
    std::array<QRadioButton*, ExamDraft::kOptions> marks{};
    std::array<QLineEdit*, ExamDraft::kOptions> options{};
    QComboBox* seconds = nullptr;

    // Deleting the frame also deletes its child widgets, the button group among them, and takes
    // the frame out of the _cards layout. When the screen is destroyed, _questions goes before the
    // QWidget base deletes its children, so the frame is still alive here and is deleted once.
    ~QuestionCard() { delete card; }

    // Sets what depends on the card's place in the list and on the marked answer. With n = 2 and
    // the first option marked, the heading shows number 2 and option index 0 shows number 1 with
    // the suffix for the correct one. The placeholder is hidden once text is typed, so the
    // accessible name carries the same label.
    void relabel(int n, bool removable) {
        heading->setText(ExamBuilderScreen::tr("السؤال %1").arg(n));
        remove->setVisible(removable);
        for (int k = 0; k < ExamDraft::kOptions; ++k) {
            QString label = ExamBuilderScreen::tr("الخيار %1").arg(k + 1);
            if (correct->checkedId() == k)
                label += ExamBuilderScreen::tr(" (الصحيح)");
            options[k]->setPlaceholderText(label);
            options[k]->setAccessibleName(label);
        }
    }

    ExamDraft::Question value() const {
        ExamDraft::Question question;
        question.text = text->toPlainText();
        for (int k = 0; k < ExamDraft::kOptions; ++k)
            question.options[k] = options[k]->text();
        // checkedId is -1 when no button is checked; the first option then counts as correct.
        question.correct = correct->checkedId() < 0 ? 0 : correct->checkedId();
        const QVariant seconds = this->seconds->currentData();
        // currentData is invalid when the box has no current entry, and the default time is used.
        question.seconds = seconds.isValid() ? seconds.toInt() : ExamDraft::kDefaultSeconds;
        return question;
    }
};

// _subject is read from _subjects, so _subjects must stay declared before it in the class.
// value(0) gives an empty string for an empty list, where at(0) would not be allowed.
ExamBuilderScreen::ExamBuilderScreen(ApiClient& api, QStringList subjects, Hooks hooks, QWidget* parent)
    : PageScaffold(tr("إنشاء اختبار أسبوعي"), parent)
    , _engine(std::make_unique<ExamEngineService>(api))
    , _subjects(std::move(subjects))
    , _hooks(std::move(hooks))
    , _subject(_subjects.value(0)) {
    setObjectName(QStringLiteral("ExamBuilderScreen"));
    auto* mine = new QToolButton;
    mine->setObjectName(QStringLiteral("myExamsButton"));
    mine->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mine->setText(tr("اختباراتي"));
    mine->setAutoRaise(true);
    // _hooks is looked up at the click and not captured, so hooks given later through setHooks
    // take effect. An empty hook makes the button do nothing.
    connect(mine, &QToolButton::clicked, this, [this] {
        if (_hooks.openMyExams)
            _hooks.openMyExams();
    });
    addTitleBarWidget(mine);
    setBackAction([this] {
        if (_hooks.close)
            _hooks.close();
    });

    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->setSpacing(10);
    column->addWidget(_buildHead());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    _cards = new QVBoxLayout;
    _cards->setSpacing(12);
    column->addLayout(_cards);

    _add = new QPushButton(tr("إضافة سؤال"));
    _add->setObjectName(QStringLiteral("addQuestionButton"));
    _add->setProperty("outlined", true);
    connect(_add, &QPushButton::clicked, this, &ExamBuilderScreen::addQuestion);
    column->addWidget(_add);

    auto* buttons = new QHBoxLayout;
    _draftButton = new QPushButton(tr("حفظ كمسودة"));
    _draftButton->setObjectName(QStringLiteral("saveDraftButton"));
    _draftButton->setProperty("outlined", true);
    connect(_draftButton, &QPushButton::clicked, this, [this] { save(false); });
    // Has no text yet: _syncButtons sets it, as the text changes while a save is running.
    _publishButton = new QPushButton;
    _publishButton->setObjectName(QStringLiteral("publishButton"));
    _publishButton->setProperty("raised", true);
    connect(_publishButton, &QPushButton::clicked, this, [this] { save(true); });
    buttons->addWidget(_draftButton, 1);
    buttons->addWidget(_publishButton, 1);
    column->addLayout(buttons);
    auto* note =
        new QLabel(tr("بعد النشر لا يمكن تعديل الأسئلة. الطالب يرى سؤالاً واحداً في كل مرة بوقت محدد ولا يرجع للخلف."));
    note->setWordWrap(true);
    note->setProperty("muted", true);
    column->addWidget(note);
    column->addStretch(1);
    setBody(body);
    // _title exists since _buildHead ran above.
    setInitialFocus(_title);

    // The form starts with one question, and removeQuestion never goes below that. This call has
    // to come last, because it fills _cards and its _syncButtons touches _add and both save
    // buttons.
    addQuestion();
}

// Defined here because the header only forward-declares ExamEngineService and QuestionCard, and a
// unique_ptr needs the complete type to delete its object.
ExamBuilderScreen::~ExamBuilderScreen() = default;

// Creates the subject, title and pass mark widgets and stores them in members that draft() and the
// constructor use afterwards. Without subjects there is no subject box: _subjectBox stays null and
// _subject stays empty.
QWidget* ExamBuilderScreen::_buildHead() {
    auto* head = new QWidget;
    auto* layout = new QVBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!_subjects.isEmpty()) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(tr("المادة"));
        _subjectBox = new QComboBox;
        _subjectBox->setObjectName(QStringLiteral("subjectBox"));
        _subjectBox->setAccessibleName(tr("المادة"));
        for (const QString& subject : _subjects)
            _subjectBox->addItem(menuText(subject), subject);
        // Connected after the items are added, so filling the box doesn't run this. _subject
        // already holds the first subject, which is the one the box shows. The unchanged name is
        // read from the item data, not from the text made for display.
        connect(_subjectBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Nothing chosen keeps the previous subject.
            if (index >= 0)
                _subject = _subjectBox->itemData(index).toString();
        });
        row->addWidget(label);
        row->addWidget(_subjectBox, 1);
        layout->addLayout(row);
    } else {
        auto* none = new QLabel(tr("لا توجد مواد لديك بعد: ستظهر عند وجود اشتراك فعّال لأحد الطلاب."));
        none->setObjectName(QStringLiteral("noSubjectsText"));
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    _title = new QLineEdit;
    _title->setObjectName(QStringLiteral("titleField"));
    _title->setPlaceholderText(tr("عنوان الاختبار"));
    _title->setAccessibleName(tr("عنوان الاختبار"));
    layout->addWidget(_title);

    auto* passRow = new QHBoxLayout;
    passRow->addWidget(new QLabel(tr("درجة النجاح: ")));
    _pass = new QSlider(Qt::Horizontal);
    _pass->setObjectName(QStringLiteral("passSlider"));
    // The slider counts steps of five: 10, 15, … 100.
    _pass->setRange(kPassMin / kPassStep, kPassMax / kPassStep);
    _pass->setPageStep(1);
    // Whole-number division: 60 percent becomes slider position 12, and position 12 is turned back
    // into 60 in the handler below.
    _pass->setValue(_passPercent / kPassStep);
    _passValue = new QLabel;
    _passValue->setObjectName(QStringLiteral("passValue"));
    // Keeps the percent sign to the right of the number in a right-to-left interface.
    _passValue->setLayoutDirection(Qt::LeftToRight);
    const auto showPass = [this] {
        _passValue->setText(QStringLiteral("%1%").arg(_passPercent));
        _pass->setToolTip(_passValue->text());
        _pass->setAccessibleName(tr("درجة النجاح: ") + _passValue->text());
    };
    connect(_pass, &QSlider::valueChanged, this, [this, showPass](int value) {
        _passPercent = value * kPassStep;
        showPass();
    });
    // The slider got its value before the handler was connected, so the first text has to be set
    // by hand.
    showPass();
    passRow->addWidget(_pass, 1);
    passRow->addWidget(_passValue);
    layout->addLayout(passRow);
    return head;
}

// Builds the card's widgets, puts the frame in the layout and only then hands the card to
// _questions and refreshes the labels. At the limit it returns before creating anything.
void ExamBuilderScreen::addQuestion() {
    if (int(_questions.size()) >= ExamDraft::kMaxQuestions)
        return;
    auto question = std::make_unique<QuestionCard>();
    // The plain pointer stays good when the vector grows or shifts, since that moves the
    // unique_ptr and not the card it points to.
    QuestionCard* q = question.get();
    q->card = new QFrame;
    q->card->setProperty("card", true);
    q->card->setObjectName(QStringLiteral("questionCard"));
    auto* layout = new QVBoxLayout(q->card);
    auto* top = new QHBoxLayout;
    q->heading = new QLabel;
    QFont bold = q->heading->font();
    bold.setBold(true);
    q->heading->setFont(bold);
    QPalette navy = q->heading->palette();
    navy.setColor(QPalette::WindowText, kNavy);
    q->heading->setPalette(navy);
    q->remove = new QToolButton;
    q->remove->setObjectName(QStringLiteral("removeQuestion"));
    q->remove->setFont(materialicons::font(20));
    q->remove->setText(QStringLiteral("delete"));
    q->remove->setAutoRaise(true);
    q->remove->setAccessibleName(tr("حذف السؤال"));
    // The index is searched for at the click, because removing an earlier card shifts the later
    // ones and a stored index would then point at the wrong question. After removeQuestion the
    // loop must stop: the vector has changed and q may no longer exist.
    connect(q->remove, &QToolButton::clicked, this, [this, q] {
        for (std::size_t i = 0; i < _questions.size(); ++i) {
            if (_questions[i].get() == q) {
                removeQuestion(int(i));
                return;
            }
        }
    });
    top->addWidget(q->heading, 1);
    top->addWidget(q->remove);
    layout->addLayout(top);
    q->text = new QPlainTextEdit;
    q->text->setObjectName(QStringLiteral("questionText"));
    q->text->setPlaceholderText(tr("نص السؤال"));
    q->text->setAccessibleName(tr("نص السؤال"));
    // Without this, Tab would insert a tab character and keyboard users couldn't move on to the
    // options.
    q->text->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels.
    q->text->setFixedHeight(q->text->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(q->text);
    // The ids given below are the option indexes from 0, so checkedId can be used directly as the
    // index of the correct option. The card as parent makes the group go with it.
    q->correct = new QButtonGroup(q->card);
    for (int k = 0; k < ExamDraft::kOptions; ++k) {
        auto* row = new QHBoxLayout;
        q->marks[k] = new QRadioButton;
        q->marks[k]->setObjectName(QStringLiteral("correct_%1").arg(k));
        q->correct->addButton(q->marks[k], k);
        q->options[k] = new QLineEdit;
        q->options[k]->setObjectName(QStringLiteral("option_%1").arg(k));
        row->addWidget(q->marks[k]);
        row->addWidget(q->options[k], 1);
        layout->addLayout(row);
    }
    // Checked before the signal is connected, so _syncButtons doesn't run for a card that isn't in
    // _questions yet.
    q->marks[0]->setChecked(true);
    // A change of the marked answer toggles one button off and another on. Reacting to the one
    // going on gives a single refresh, which moves the suffix to the new option.
    connect(q->correct, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            _syncButtons();
    });
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(tr("زمن السؤال: ")));
    q->seconds = new QComboBox;
    q->seconds->setObjectName(QStringLiteral("secondsBox"));
    for (const int seconds : ExamDraft::kSeconds)
        q->seconds->addItem(tr("%1 ث").arg(seconds), seconds);
    // If the default were not among kSeconds, findData would give -1 and leave the box without a
    // choice; value() then falls back to the same default.
    q->seconds->setCurrentIndex(q->seconds->findData(ExamDraft::kDefaultSeconds));
    timeRow->addWidget(q->seconds);
    timeRow->addStretch(1);
    layout->addLayout(timeRow);
    _cards->addWidget(q->card);
    _questions.push_back(std::move(question));
    _syncButtons();
}

// Keeps at least one question and ignores an index out of range.
void ExamBuilderScreen::removeQuestion(int index) {
    if (_questions.size() <= 1 || index < 0 || index >= int(_questions.size()))
        return;
    // Erasing destroys the QuestionCard, whose destructor removes the widgets from the page.
    _questions.erase(_questions.begin() + index);
    _syncButtons();
}

// Brings labels and buttons in line with _questions and _saving; call it after changing either.
// When the second of three cards is removed, the old third becomes number 2. With a single card
// left its remove button is hidden.
void ExamBuilderScreen::_syncButtons() {
    const bool many = _questions.size() > 1;
    for (std::size_t i = 0; i < _questions.size(); ++i)
        _questions[i]->relabel(int(i) + 1, many);
    _add->setEnabled(int(_questions.size()) < ExamDraft::kMaxQuestions);
    _draftButton->setEnabled(!_saving);
    _publishButton->setEnabled(!_saving);
    _publishButton->setText(_saving ? QStringLiteral("...") : tr("نشر للطلاب"));
}

// Copies the widgets' contents as they stand, without checking them, so the result may be
// incomplete. save() asks the draft's problem() before sending it.
ExamDraft ExamBuilderScreen::draft() const {
    ExamDraft draft;
    draft.subject = _subject;
    draft.title = _title->text();
    draft.passPercent = _passPercent;
    for (const auto& question : _questions)
        draft.questions << question->value();
    return draft;
}

void ExamBuilderScreen::save(bool publish) {
    // The buttons are disabled during a send, but save() is public and can be called without them.
    if (_saving)
        return;
    const ExamDraft exam = draft();
    // A draft with a problem is reported before _saving is set, so the form stays usable.
    if (const std::optional<QString> problem = exam.problem()) {
        _toast(*problem);
        return;
    }
    // Set before _send, because the coroutine starts running at the call and not at some later
    // turn of the event loop.
    _saving = true;
    _syncButtons();
    (void)_send(exam, publish);
}

// The draft is taken by value so that the coroutine keeps its own copy; the one in save() is gone
// once that returns. One failure path serves both calls, so an error in create skips publish.
QCoro::Task<> ExamBuilderScreen::_send(ExamDraft draft, bool publish) {
    // The screen may be closed while the server is answering. The guarded pointer becomes null
    // then, and it has to be tested after waiting and before members are used.
    QPointer<ExamBuilderScreen> self(this);
    ExamEngineService* engine = _engine.get();
    std::exception_ptr failure;
    try {
        const QString id = co_await engine->create(draft.body());
        if (publish && self)
            co_await engine->publish(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Gives the buttons back so the teacher can change the form or try again; what was typed
        // is untouched.
        _saving = false;
        _syncButtons();
        _toast(saveFailedText(failure));
        co_return;
    }
    // Shown before closing, as window() is found through this screen. _saving stays set on
    // success, so nothing more can be sent from here.
    _toast(savedText(publish));
    if (_hooks.close)
        _hooks.close();
}

// The top-level window is passed and not this screen, which may be closed right after the call.
void ExamBuilderScreen::_toast(const QString& text) {
    Toast::showOn(window(), text);
}
