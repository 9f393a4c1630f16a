/*
 * Builds the child form, keeps the list of programs in step with it and saves the profile. A
 * change of grade, gender or curriculum goes through _loadPrograms to the list model, whose
 * signals lead back to _renderPrograms, which derives the visible widgets from the model. Saving
 * is a separate path: _finish checks the names, hands the form to AuthProvider and leaves through
 * the router on success. The chip choices are kept in _gender and _curriculum, while the grade and
 * the relation are read from their combo boxes when needed.
 */
#include "features/students/ui/onboarding_child_setup_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/content_list_view.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/text_field.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/choice_chip_tile.h"
#include "features/students/models/eligible_program_list_model.h"
#include "features/students/ui/program_card_delegate.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString kParentHome = QStringLiteral("/parent");
const QString kOtherRelation = QStringLiteral("OTHER");
constexpr int kColumnWidth = 560;
// The label and the error text of the guardian's name also say four, so they change together with
// this number.
constexpr int kGuardianWords = 4;

// The buddy links a label to its control for assistive tools. The chip rows pass none, as they
// have several tiles and no single field.
QLabel* fieldLabel(const QString& text, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text);
    label->setProperty("fieldLabel", true);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// The page shows the choices in the interface language and sends their Arabic texts.
QString shown(const QString& value) {
    // tr() gives the text back unchanged when no translation is found. The temporary UTF-8 copy
    // lives until the end of the statement, so the pointer stays valid for the call.
    return OnboardingChildSetupScreen::tr(value.toUtf8().constData());
}

} // namespace

// The values sent for grade, gender and curriculum are these Arabic texts, whatever the language shown.
const QStringList OnboardingChildSetupScreen::kGradeLevels{
    QStringLiteral(QT_TR_NOOP("الصف السادس")), QStringLiteral(QT_TR_NOOP("الصف السابع")),
    QStringLiteral(QT_TR_NOOP("الصف الثامن")), QStringLiteral(QT_TR_NOOP("الصف التاسع")),
    QStringLiteral(QT_TR_NOOP("الصف العاشر")), QStringLiteral(QT_TR_NOOP("الحادي عشر")),
    QStringLiteral(QT_TR_NOOP("الثاني عشر")),
};
// The first entry is the one a new page starts with. The constructor pairs the entries with object
// names by position, so adding or moving a value needs the same change there.
const QStringList OnboardingChildSetupScreen::kGenders{QStringLiteral(QT_TR_NOOP("ذكر")),
                                                       QStringLiteral(QT_TR_NOOP("أنثى"))};
// Bound by position to object names and preselected at the first entry, as kGenders is.
const QStringList OnboardingChildSetupScreen::kCurricula{QStringLiteral(QT_TR_NOOP("عربي")),
                                                         QStringLiteral(QT_TR_NOOP("إنجليزي"))};
// The first pair is what the combo box shows at the start, since Qt selects the first item added
// to an empty box.
const QList<std::pair<QString, QString>> OnboardingChildSetupScreen::kRelations{
    {QStringLiteral("FATHER"), QStringLiteral(QT_TR_NOOP("الأب"))},
    {QStringLiteral("MOTHER"), QStringLiteral(QT_TR_NOOP("الأم"))},
    {QStringLiteral("BROTHER"), QStringLiteral(QT_TR_NOOP("الأخ"))},
    {QStringLiteral("SISTER"), QStringLiteral(QT_TR_NOOP("الأخت"))},
    {QStringLiteral("UNCLE"), QStringLiteral(QT_TR_NOOP("العم / الخال"))},
    {QStringLiteral("AUNT"), QStringLiteral(QT_TR_NOOP("العمة / الخالة"))},
    {QStringLiteral("GRANDFATHER"), QStringLiteral(QT_TR_NOOP("الجد"))},
    {QStringLiteral("GRANDMOTHER"), QStringLiteral(QT_TR_NOOP("الجدة"))},
    {QStringLiteral("OTHER"), QStringLiteral(QT_TR_NOOP("أخرى"))},
};

// auth and router are kept as references, so both must outlive the page.
OnboardingChildSetupScreen::OnboardingChildSetupScreen(AuthProvider& auth, StudentsService& students, AppRouter& router,
                                                       bool addingChild, QWidget* parent)
    : PageScaffold(addingChild ? tr("إضافة طالب") : tr("إعداد ملف الطالب"), parent)
    , _auth(auth)
    , _router(router)
    , _addingChild(addingChild)
    , _gender(kGenders.first())
    , _curriculum(kCurricula.first())
    , _programs(new EligibleProgramListModel(students, this)) {
    setObjectName(QStringLiteral("OnboardingChildSetupScreen"));
    // Popping needs an earlier page to return to, so a further child opened without one gets no
    // back action. The first child's set-up gets none in either case.
    if (_addingChild && _router.canPop())
        setBackAction([this] { _router.pop(); });

    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();

    // The profile.
    auto* form = new QFrame;
    form->setObjectName(QStringLiteral("childForm"));
    form->setProperty("card", true);
    form->setAttribute(Qt::WA_StyledBackground, true);
    applyCardShadow(form);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(22, 22, 22, 22);
    formLayout->setSpacing(16);

    _scholarship = new TextField(tr("كود المنحة الدراسية (اختياري)"), QStringLiteral("scholarshipField"));
    _scholarship->setLeftToRight();
    auto* scholarshipHelp = new QLabel(tr("يُسجّل الطالب مجاناً في البرنامج المرتبط بالكود"));
    scholarshipHelp->setObjectName(QStringLiteral("scholarshipHelp"));
    scholarshipHelp->setProperty("muted", true);
    scholarshipHelp->setProperty("small", true);
    scholarshipHelp->setWordWrap(true);
    auto* scholarshipBox = new QVBoxLayout;
    scholarshipBox->setSpacing(4);
    scholarshipBox->addWidget(_scholarship);
    scholarshipBox->addWidget(scholarshipHelp);
    // Until this call the widgets in the box have no parent. Adding the box to the form's layout
    // makes them children of the form, which then deletes them.
    formLayout->addLayout(scholarshipBox);

    _relation = new QComboBox;
    _relation->setObjectName(QStringLiteral("relationChoice"));
    // The translated label is only for display. The code is stored as item data, where
    // _relationCode reads it.
    for (const auto& [code, label] : kRelations)
        _relation->addItem(shown(label), code);
    auto* relationBox = new QVBoxLayout;
    relationBox->setSpacing(6);
    relationBox->addWidget(fieldLabel(tr("صلتك بالطالب"), _relation));
    relationBox->addWidget(_relation);
    formLayout->addLayout(relationBox);

    _guardianName = new TextField(tr("اسم ولي الأمر (رباعي)"), QStringLiteral("guardianNameField"));
    _guardianName->setHint(tr("مثال: عبدالله محمد علي الحداد"));
    formLayout->addWidget(_guardianName);

    _childName = new TextField(tr("اسم الطالب/الطالبة"), QStringLiteral("childNameField"));
    _childName->setHint(tr("مثال: أحمد عبدالله"));
    formLayout->addWidget(_childName);

    _grade = new QComboBox;
    _grade->setObjectName(QStringLiteral("gradeChoice"));
    // The Arabic text is kept as item data, so the grade sent does not change with the interface
    // language.
    for (const QString& grade : kGradeLevels)
        _grade->addItem(shown(grade), grade);
    // Starts at index 1, the second grade in the list. The text must match an entry exactly, or
    // indexOf gives -1, nothing is selected and _gradeLevel returns an empty text.
    _grade->setCurrentIndex(int(kGradeLevels.indexOf(QStringLiteral("الصف السابع"))));
    auto* gradeBox = new QVBoxLayout;
    gradeBox->setSpacing(6);
    gradeBox->addWidget(fieldLabel(tr("المرحلة الدراسية"), _grade));
    gradeBox->addWidget(_grade);
    formLayout->addLayout(gradeBox);

    // Builds a labelled row with one tile per value and collects the tiles for the selection
    // methods. `names` needs at least as many entries as `values`, since one index reads both.
    // Capturing by reference works because the lambda is called only within this constructor.
    auto chipRow = [&](const QString& label, const QStringList& values, const QString& current,
                       const QStringList& names, QList<ChoiceChipTile*>& tiles,
                       void (OnboardingChildSetupScreen::*select)(const QString&)) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(fieldLabel(label));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = 0; i < values.size(); ++i) {
            // The tile's callback keeps its own copy, because it runs on later clicks, when the
            // arguments of this call are gone.
            const QString value = values.at(i);
            auto* tile =
                new ChoiceChipTile(shown(value), value == current, [this, select, value] { (this->*select)(value); });
            tile->setObjectName(names.at(i));
            // The selection methods compare this property and not the caption, which may be
            // translated.
            tile->setProperty("value", value);
            tiles << tile;
            row->addWidget(tile, 1);
        }
        box->addLayout(row);
        formLayout->addLayout(box);
    };
    chipRow(tr("الجنس"), kGenders, _gender, {QStringLiteral("genderMale"), QStringLiteral("genderFemale")},
            _genderTiles, &OnboardingChildSetupScreen::_selectGender);
    chipRow(tr("نوع المنهج"), kCurricula, _curriculum,
            {QStringLiteral("curriculumArabic"), QStringLiteral("curriculumEnglish")}, _curriculumTiles,
            &OnboardingChildSetupScreen::_selectCurriculum);
    column->addWidget(form);

    // The programs on offer.
    auto* heading = new QLabel(tr("البرامج المتاحة لهذه المرحلة"));
    heading->setObjectName(QStringLiteral("programsHeading"));
    heading->setProperty("heading", true);
    column->addSpacing(8);
    column->addWidget(heading);
    _programsError = new ErrorLine(QStringLiteral("programsError"));
    column->addWidget(_programsError);
    _programsProgress = new QProgressBar;
    _programsProgress->setObjectName(QStringLiteral("programsProgress"));
    // An equal minimum and maximum make Qt show a moving busy bar without a percentage, as the
    // length of a request is not known.
    _programsProgress->setRange(0, 0);
    _programsProgress->setTextVisible(false);
    _programsProgress->hide();
    column->addWidget(_programsProgress);
    _programList = new ContentListView;
    _programList->setObjectName(QStringLiteral("programList"));
    // A view does not take ownership of its delegate, so the list is also passed as the parent
    // that deletes it.
    _programList->setItemDelegate(new ProgramCardDelegate(_programList));
    // For information only: the cards take neither focus nor clicks.
    _programList->setFocusPolicy(Qt::NoFocus);
    _programList->setAccessibleName(heading->text());
    // setModel does not take ownership either; the model is a child of the page.
    _programList->setModel(_programs);
    // The cards' shadows reach into the column's margins.
    column->addWidget(_programList);
    _programsEmpty = new QLabel(tr("لا توجد برامج متاحة بهذه الخيارات حالياً. يمكنك حفظ ملف الطالب والمتابعة لاحقاً."));
    _programsEmpty->setObjectName(QStringLiteral("programsEmpty"));
    _programsEmpty->setProperty("muted", true);
    _programsEmpty->setWordWrap(true);
    _programsEmpty->hide();
    column->addWidget(_programsEmpty);
    _more = new QPushButton(tr("المزيد من البرامج"));
    _more->setObjectName(QStringLiteral("moreProgramsButton"));
    _more->setProperty("outlined", true);
    _more->setCursor(Qt::PointingHandCursor);
    _more->hide();
    column->addWidget(_more);

    // Saving.
    column->addSpacing(8);
    _saveError = new ErrorLine(QStringLiteral("saveError"));
    column->addWidget(_saveError);
    _finishButton = BusyButton::raised(_addingChild ? tr("إضافة الطالب") : tr("متابعة إلى لوحة التحكم"),
                                       QStringLiteral("finishButton"));
    // The button follows the save flag through this callback, so _finish sets no button state
    // itself.
    _saving.setChanged([this](bool saving) { _finishButton->setBusy(saving); });
    column->addWidget(_finishButton);
    column->addStretch(1);

    setBody(new BrandWatermark(body, BrandWatermark::page()));

    // _renderPrograms reads both the model's state and its row count, so a change of either must
    // lead to it. Several signals for one change do no more than repeat the same result.
    connect(_programs, &EligibleProgramListModel::stateChanged, this, &OnboardingChildSetupScreen::_renderPrograms);
    connect(_programs, &QAbstractItemModel::modelReset, this, &OnboardingChildSetupScreen::_renderPrograms);
    connect(_programs, &QAbstractItemModel::rowsInserted, this, &OnboardingChildSetupScreen::_renderPrograms);
    connect(_programs, &EligibleProgramListModel::settled, this, &OnboardingChildSetupScreen::programsSettled);
    // Connected after the box has been filled and preset, because those steps change the index too
    // and would each start a request.
    connect(_grade, &QComboBox::currentIndexChanged, this, &OnboardingChildSetupScreen::_loadPrograms);
    connect(_more, &QPushButton::clicked, this, [this] { _programs->fetchMore(); });
    connect(_finishButton, &QPushButton::clicked, this, &OnboardingChildSetupScreen::_finish);
    // F5 asks for the programs again from the first page.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut works only while the focus is on this page or inside it.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, &OnboardingChildSetupScreen::_loadPrograms);
    // Submitting a text field saves just as the button does. These calls bypass the button, so the
    // _saving check in _finish has to stop a second save.
    for (TextField* field : {_scholarship, _guardianName, _childName})
        connect(field, &TextField::submitted, this, &OnboardingChildSetupScreen::_finish);

    // The first request uses the preset choices: the seventh grade, male and the Arabic
    // curriculum. It comes last so that the connections above already receive its signals.
    _loadPrograms();
}

QAbstractListModel* OnboardingChildSetupScreen::programs() const {
    return _programs;
}

int OnboardingChildSetupScreen::page() const {
    return _programs->page();
}

bool OnboardingChildSetupScreen::moreAvailable() const {
    return _programs->moreAvailable();
}

bool OnboardingChildSetupScreen::isLoadingPrograms() const {
    return _programs->isLoading();
}

// Splits at every run of white space and drops empty pieces: two spaces, "Ali", a tab and "Omar"
// become "Ali Omar", and blank input becomes an empty text. The expression is static, so it is
// built once.
QString OnboardingChildSetupScreen::normalize(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString OnboardingChildSetupScreen::_gradeLevel() const {
    return _grade->currentData().toString();
}

// With nothing selected the item data is empty, and OTHER is sent in its place.
QString OnboardingChildSetupScreen::_relationCode() const {
    const QString code = _relation->currentData().toString();
    return code.isEmpty() ? kOtherRelation : code;
}

// _gender has to be stored before _loadPrograms, which builds its query from it. Going through all
// the tiles also deselects the former choice. Choosing the current value again still starts a
// load.
void OnboardingChildSetupScreen::_selectGender(const QString& gender) {
    _gender = gender;
    for (ChoiceChipTile* tile : std::as_const(_genderTiles))
        tile->setSelected(tile->property("value").toString() == gender);
    _loadPrograms();
}

// Keeps the same order as _selectGender: store the value, update the tiles, then load.
void OnboardingChildSetupScreen::_selectCurriculum(const QString& curriculum) {
    _curriculum = curriculum;
    for (ChoiceChipTile* tile : std::as_const(_curriculumTiles))
        tile->setSelected(tile->property("value").toString() == curriculum);
    _loadPrograms();
}

void OnboardingChildSetupScreen::_loadPrograms() {
    // The query is filled by position, so this order must match that of its fields.
    _programs->load(EligibleProgramsQuery{_gradeLevel(), _gender, _curriculum});
}

void OnboardingChildSetupScreen::_renderPrograms() {
    const bool loading = _programs->isLoading();
    _programsError->setError(_programs->error());
    _programsProgress->setVisible(loading);
    // Cards already loaded stay on view while another request runs, together with the progress
    // bar.
    _programList->setVisible(_programs->rowCount() > 0);
    // Zero rows mean an empty offer only once loading is over; without the first condition the
    // text would show during the first request.
    _programsEmpty->setVisible(!loading && _programs->rowCount() == 0);
    // Hidden during a request, so the button cannot ask for more before the current answer is in.
    _more->setVisible(_programs->moreAvailable() && !loading);
}

void OnboardingChildSetupScreen::_finish() {
    if (_saving)
        return;
    // The cleaned copies are both checked and sent, while the fields keep what the parent typed.
    const QString childName = normalize(_childName->text());
    const QString guardianName = normalize(_guardianName->text());
    // size() counts UTF-16 units, so an empty field or a single letter is refused and two letters
    // pass.
    if (childName.size() <= 1) {
        _saveError->setError(tr("اكتب اسم الطالب"));
        _childName->edit()->setFocus();
        return;
    }
    // normalize leaves one space between words, so the pieces are the words: four names give 4 and
    // pass, three are refused. An empty text still splits into one empty piece and is refused as
    // well.
    if (guardianName.split(QLatin1Char(' ')).size() < kGuardianWords) {
        _saveError->setError(tr("اكتب اسم ولي الأمر رباعياً (أربعة أسماء على الأقل)"));
        _guardianName->edit()->setFocus();
        return;
    }
    // Removes the message of an earlier attempt before the new one starts.
    _saveError->clear();
    startTask(
        this, _saving,
        [this, childName, guardianName] {
            // The checked names are the lambda's own copies; the other choices are read from the
            // form when it is called. The scholarship code goes on as typed, since trimming it
            // belongs to the contract of StudentsService.
            return _auth.createChild(_curriculum, _gender, _gradeLevel(), guardianName, _relationCode(), childName,
                                     _scholarship->text());
        },
        [this](const StudentChildModel&) {
            // A further child returns to the page it was opened from. The first child, or a page
            // with nothing to go back to, continues to the parent's home.
            if (_addingChild && _router.canPop())
                _router.pop();
            else
                _router.go(kParentHome);
        },
        [this](const QString& error) { _saveError->setError(error); });
}
