#include "features/students/ui/onboarding_child_setup_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/busy_button.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/text_field.h"
#include "core/network/api_client.h"
#include "core/router/app_router.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/error_text.h"
#include "core/utils/json_text.h"
#include "features/auth/state/auth_provider.h"
#include "features/auth/ui/choice_chip_tile.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const QString kProgramsPath = QStringLiteral("/programs/eligible");
const QString kParentHome = QStringLiteral("/parent");
const QString kGradeKey = QStringLiteral("gradeLevel");
const QString kGenderKey = QStringLiteral("gender");
const QString kCurriculumKey = QStringLiteral("curriculum");
const QString kPageKey = QStringLiteral("page");
const QString kPageSizeKey = QStringLiteral("pageSize");
const QString kOtherRelation = QStringLiteral("OTHER");
const QString kChildNameMissing = QStringLiteral("اكتب اسم الطالب");
const QString kGuardianNameShort = QStringLiteral("اكتب اسم ولي الأمر رباعياً (أربعة أسماء على الأقل)");
constexpr int kColumnWidth = 560;
constexpr int kGuardianWords = 4;

QLabel* fieldLabel(const QString& text, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text);
    label->setProperty("fieldLabel", true);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QFrame* programCard(const QJsonObject& program) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("programCard"));
    card->setProperty("card", true);
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);

    auto* icon = new QLabel(QStringLiteral("menu_book"));
    icon->setFont(materialicons::font(24));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(44, 44);
    icon->setObjectName(QStringLiteral("programIcon"));
    icon->setProperty("iconTile", true);
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(jsonTextForm(program.value(QStringLiteral("title"))));
    title->setObjectName(QStringLiteral("programTitle"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* detail = new QLabel(QStringLiteral("%1 — %2 ر.ي")
                                  .arg(jsonTextForm(program.value(QStringLiteral("gradeLevel"))),
                                       jsonTextForm(program.value(QStringLiteral("price")))));
    detail->setObjectName(QStringLiteral("programDetail"));
    detail->setProperty("muted", true);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

const QStringList OnboardingChildSetupScreen::kGradeLevels{
    QStringLiteral("الصف السادس"), QStringLiteral("الصف السابع"), QStringLiteral("الصف الثامن"),
    QStringLiteral("الصف التاسع"), QStringLiteral("الصف العاشر"), QStringLiteral("الحادي عشر"),
    QStringLiteral("الثاني عشر"),
};
const QStringList OnboardingChildSetupScreen::kGenders{QStringLiteral("ذكر"), QStringLiteral("أنثى")};
const QStringList OnboardingChildSetupScreen::kCurricula{QStringLiteral("عربي"), QStringLiteral("إنجليزي")};
const QList<std::pair<QString, QString>> OnboardingChildSetupScreen::kRelations{
    {QStringLiteral("FATHER"), QStringLiteral("الأب")},
    {QStringLiteral("MOTHER"), QStringLiteral("الأم")},
    {QStringLiteral("BROTHER"), QStringLiteral("الأخ")},
    {QStringLiteral("SISTER"), QStringLiteral("الأخت")},
    {QStringLiteral("UNCLE"), QStringLiteral("العم / الخال")},
    {QStringLiteral("AUNT"), QStringLiteral("العمة / الخالة")},
    {QStringLiteral("GRANDFATHER"), QStringLiteral("الجد")},
    {QStringLiteral("GRANDMOTHER"), QStringLiteral("الجدة")},
    {QStringLiteral("OTHER"), QStringLiteral("أخرى")},
};

OnboardingChildSetupScreen::OnboardingChildSetupScreen(AuthProvider& auth, ApiClient& api, AppRouter& router,
                                                       bool addingChild, QWidget* parent)
    : PageScaffold(addingChild ? QStringLiteral("إضافة طالب") : QStringLiteral("إعداد ملف الطالب"), parent)
    , _auth(auth)
    , _api(api)
    , _router(router)
    , _addingChild(addingChild)
    , _gender(kGenders.first())
    , _curriculum(kCurricula.first()) {
    setObjectName(QStringLiteral("OnboardingChildSetupScreen"));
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

    _scholarship = new TextField(QStringLiteral("كود المنحة الدراسية (اختياري)"), QStringLiteral("scholarshipField"));
    _scholarship->setLeftToRight();
    auto* scholarshipHelp = new QLabel(QStringLiteral("يُسجّل الطالب مجاناً في البرنامج المرتبط بالكود"));
    scholarshipHelp->setObjectName(QStringLiteral("scholarshipHelp"));
    scholarshipHelp->setProperty("muted", true);
    scholarshipHelp->setProperty("small", true);
    scholarshipHelp->setWordWrap(true);
    auto* scholarshipBox = new QVBoxLayout;
    scholarshipBox->setSpacing(4);
    scholarshipBox->addWidget(_scholarship);
    scholarshipBox->addWidget(scholarshipHelp);
    formLayout->addLayout(scholarshipBox);

    _relation = new QComboBox;
    _relation->setObjectName(QStringLiteral("relationChoice"));
    for (const auto& [code, label] : kRelations)
        _relation->addItem(label, code);
    auto* relationBox = new QVBoxLayout;
    relationBox->setSpacing(6);
    relationBox->addWidget(fieldLabel(QStringLiteral("صلتك بالطالب"), _relation));
    relationBox->addWidget(_relation);
    formLayout->addLayout(relationBox);

    _guardianName = new TextField(QStringLiteral("اسم ولي الأمر (رباعي)"), QStringLiteral("guardianNameField"));
    _guardianName->setHint(QStringLiteral("مثال: عبدالله محمد علي الحداد"));
    formLayout->addWidget(_guardianName);

    _childName = new TextField(QStringLiteral("اسم الطالب/الطالبة"), QStringLiteral("childNameField"));
    _childName->setHint(QStringLiteral("مثال: أحمد عبدالله"));
    formLayout->addWidget(_childName);

    _grade = new QComboBox;
    _grade->setObjectName(QStringLiteral("gradeChoice"));
    _grade->addItems(kGradeLevels);
    _grade->setCurrentText(QStringLiteral("الصف السابع"));
    auto* gradeBox = new QVBoxLayout;
    gradeBox->setSpacing(6);
    gradeBox->addWidget(fieldLabel(QStringLiteral("المرحلة الدراسية"), _grade));
    gradeBox->addWidget(_grade);
    formLayout->addLayout(gradeBox);

    auto chipRow = [&](const QString& label, const QStringList& values, const QString& current,
                       const QStringList& names, QList<ChoiceChipTile*>& tiles,
                       void (OnboardingChildSetupScreen::*select)(const QString&)) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(fieldLabel(label));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = 0; i < values.size(); ++i) {
            const QString value = values.at(i);
            auto* tile = new ChoiceChipTile(value, value == current, [this, select, value] { (this->*select)(value); });
            tile->setObjectName(names.at(i));
            tiles << tile;
            row->addWidget(tile, 1);
        }
        box->addLayout(row);
        formLayout->addLayout(box);
    };
    chipRow(QStringLiteral("الجنس"), kGenders, _gender, {QStringLiteral("genderMale"), QStringLiteral("genderFemale")},
            _genderTiles, &OnboardingChildSetupScreen::_selectGender);
    chipRow(QStringLiteral("نوع المنهج"), kCurricula, _curriculum,
            {QStringLiteral("curriculumArabic"), QStringLiteral("curriculumEnglish")}, _curriculumTiles,
            &OnboardingChildSetupScreen::_selectCurriculum);
    column->addWidget(form);

    // The programs on offer.
    auto* heading = new QLabel(QStringLiteral("البرامج المتاحة لهذه المرحلة"));
    heading->setObjectName(QStringLiteral("programsHeading"));
    heading->setProperty("heading", true);
    column->addSpacing(8);
    column->addWidget(heading);
    _programsError = new ErrorLine(QStringLiteral("programsError"));
    column->addWidget(_programsError);
    _programsProgress = new QProgressBar;
    _programsProgress->setObjectName(QStringLiteral("programsProgress"));
    _programsProgress->setRange(0, 0);
    _programsProgress->setTextVisible(false);
    _programsProgress->hide();
    column->addWidget(_programsProgress);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("programList"));
    _programList = new QVBoxLayout(list);
    _programList->setContentsMargins(0, 0, 0, 0);
    _programList->setSpacing(10);
    column->addWidget(list);
    _programsEmpty =
        new QLabel(QStringLiteral("لا توجد برامج متاحة بهذه الخيارات حالياً. يمكنك حفظ ملف الطالب والمتابعة لاحقاً."));
    _programsEmpty->setObjectName(QStringLiteral("programsEmpty"));
    _programsEmpty->setProperty("muted", true);
    _programsEmpty->setWordWrap(true);
    _programsEmpty->hide();
    column->addWidget(_programsEmpty);
    _more = new QPushButton(QStringLiteral("المزيد من البرامج"));
    _more->setObjectName(QStringLiteral("moreProgramsButton"));
    _more->setProperty("outlined", true);
    _more->setCursor(Qt::PointingHandCursor);
    _more->hide();
    column->addWidget(_more);

    // Saving.
    column->addSpacing(8);
    _saveError = new ErrorLine(QStringLiteral("saveError"));
    column->addWidget(_saveError);
    _finishButton =
        BusyButton::raised(_addingChild ? QStringLiteral("إضافة الطالب") : QStringLiteral("متابعة إلى لوحة التحكم"),
                           QStringLiteral("finishButton"));
    column->addWidget(_finishButton);
    column->addStretch(1);

    setBody(new BrandWatermark(body, BrandWatermark::page()));

    connect(_grade, &QComboBox::currentIndexChanged, this, [this] { _loadPrograms(false); });
    connect(_more, &QPushButton::clicked, this, [this] {
        ++_page;
        _loadPrograms(true);
    });
    connect(_finishButton, &QPushButton::clicked, this, [this] { _finish(); });
    // F5 asks for the programs again from the first page.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { _loadPrograms(false); });
    for (TextField* field : {_scholarship, _guardianName, _childName})
        connect(field, &TextField::submitted, this, [this] { _finish(); });

    _loadPrograms(false);
}

QString OnboardingChildSetupScreen::normalize(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString OnboardingChildSetupScreen::_relationCode() const {
    const QString code = _relation->currentData().toString();
    return code.isEmpty() ? kOtherRelation : code;
}

void OnboardingChildSetupScreen::_selectGender(const QString& gender) {
    _gender = gender;
    for (ChoiceChipTile* tile : _genderTiles)
        tile->setSelected(tile->text() == gender);
    _loadPrograms(false);
}

void OnboardingChildSetupScreen::_selectCurriculum(const QString& curriculum) {
    _curriculum = curriculum;
    for (ChoiceChipTile* tile : _curriculumTiles)
        tile->setSelected(tile->text() == curriculum);
    _loadPrograms(false);
}

QCoro::Task<> OnboardingChildSetupScreen::_loadPrograms(bool more) {
    QPointer<OnboardingChildSetupScreen> self(this);
    const int request = ++_requestNumber;
    if (!more) {
        _page = 1;
        _programs.clear();
    }
    const int page = _page;
    _loadingPrograms = true;
    _programsError->clear();
    _renderPrograms();

    QVariantMap query;
    query.insert(kGradeKey, _grade->currentText());
    query.insert(kGenderKey, _gender);
    query.insert(kCurriculumKey, _curriculum);
    query.insert(kPageKey, page);
    query.insert(kPageSizeKey, kProgramsPageSize);
    std::exception_ptr failure;
    std::optional<QJsonArray> items;
    try {
        items = co_await _api.getList(kProgramsPath, query);
        // A list with something other than programs in it is a broken answer, not a page of blank cards.
        for (const QJsonValue& item : items.value_or(QJsonArray())) {
            if (!item.isObject())
                throw std::runtime_error("programs: an entry of the list is not an object");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (request == _requestNumber) {
        if (failure) {
            _programsError->setError(errorText(failure));
            // The page that failed is asked for again by the next "more", not skipped.
            if (more)
                --_page;
        } else {
            const QJsonArray list = items.value_or(QJsonArray());
            for (const QJsonValue& item : list)
                _programs << item.toObject();
            _moreAvailable = list.size() == kProgramsPageSize;
        }
        _loadingPrograms = false;
        _renderPrograms();
    }
    Q_EMIT programsSettled();
}

void OnboardingChildSetupScreen::_renderPrograms() {
    while (QLayoutItem* item = _programList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QJsonObject& program : std::as_const(_programs))
        _programList->addWidget(programCard(program));
    _programsProgress->setVisible(_loadingPrograms);
    _programsEmpty->setVisible(!_loadingPrograms && _programs.isEmpty());
    _more->setVisible(_moreAvailable && !_loadingPrograms);
}

void OnboardingChildSetupScreen::_setSaving(bool saving) {
    _saving = saving;
    _finishButton->setBusy(saving);
}

QCoro::Task<> OnboardingChildSetupScreen::_finish() {
    if (_saving)
        co_return;
    const QString childName = normalize(_childName->text());
    const QString guardianName = normalize(_guardianName->text());
    if (childName.size() <= 1) {
        _saveError->setError(kChildNameMissing);
        _childName->edit()->setFocus();
        co_return;
    }
    if (guardianName.split(QLatin1Char(' ')).size() < kGuardianWords) {
        _saveError->setError(kGuardianNameShort);
        _guardianName->edit()->setFocus();
        co_return;
    }
    QPointer<OnboardingChildSetupScreen> self(this);
    _setSaving(true);
    _saveError->clear();
    std::exception_ptr failure;
    try {
        co_await _auth.createChild(_curriculum, _gender, _grade->currentText(), guardianName, _relationCode(),
                                   childName, _scholarship->text());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _saveError->setError(errorText(failure));
        _setSaving(false);
        co_return;
    }
    _setSaving(false);
    if (_addingChild && _router.canPop())
        _router.pop();
    else
        _router.go(kParentHome);
}
