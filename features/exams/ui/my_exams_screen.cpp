/*
 * Shows the teacher's exams as cards and lets each be published or withdrawn. _exams holds the
 * data, while the model's items carry just row numbers into it, so the cards read the current list
 * when they are asked for their content. load() and toggle() wait for the server, then change the
 * state and call _redraw, which brings the widgets and the model in line.
 */
#include "features/exams/ui/my_exams_screen.h"

#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/card_list_view.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/spinner.h"
#include "core/components/ui/toast.h"
#include "core/utils/bidi_text.h"
#include "core/utils/error_text.h"

#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 820;
// Holds the index of the item's exam in _exams.
constexpr int kRowRole = Qt::UserRole + 1;

QString toggledText(bool published) {
    return published ? MyExamsScreen::tr("تم نشر الاختبار.") : MyExamsScreen::tr("تم إلغاء نشر الاختبار.");
}
} // namespace

MyExamsScreen::MyExamsScreen(ApiClient& api, std::function<void()> close, QWidget* parent)
    : PageScaffold(tr("اختباراتي"), parent)
    , _engine(std::make_unique<ExamEngineService>(api))
    , _model(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("MyExamsScreen"));
    setBackAction(std::move(close));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    _spinner = new Spinner(32);
    _spinner->setObjectName(QStringLiteral("myExamsSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    _errorText = plainLabel();
    _errorText->setObjectName(QStringLiteral("myExamsError"));
    _errorText->setWordWrap(true);
    QPalette red = _errorText->palette();
    red.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
    _errorText->setPalette(red);
    layout->addWidget(_errorText);
    _empty = new QLabel(tr("لم تنشئ أي اختبار بعد."));
    _empty->setObjectName(QStringLiteral("noExamsText"));
    _empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(_empty);
    // Called with a model index to describe one card. A row that no longer fits _exams gives an
    // empty card instead of reading past the list.
    _list = new CardListView([this](const QModelIndex& index) {
        CardContent card;
        const int row = index.data(kRowRole).toInt();
        if (row < 0 || row >= _exams.size())
            return card;
        const MyExam& exam = _exams.at(row);
        card.icon = exam.published ? QStringLiteral("public") : QStringLiteral("edit_note");
        card.iconColor = exam.published ? QColor::fromRgba(kPublishedColour) : QColor(0x75, 0x75, 0x75);
        card.title = exam.title;
        // One arg call with three values replaces the markers in a single pass, so a subject that
        // itself contains "%2" is left as it is.
        card.subtitle =
            tr("%1 • %2 سؤال • %3 محاولة")
                .arg(isolate(exam.subject), QString::number(exam.questionCount), QString::number(exam.attemptCount));
        card.actionText = exam.published ? tr("إلغاء النشر") : tr("نشر");
        card.actionEnabled = true;
        return card;
    });
    _list->setObjectName(QStringLiteral("myExamsList"));
    _list->setModel(_model);
    connect(_list, &CardListView::actionTriggered, this,
            [this](const QModelIndex& index) { toggle(index.data(kRowRole).toInt()); });
    layout->addWidget(_list);
    layout->addStretch(1);
    _area = PullRefreshArea::aroundColumn(this, column, kColumnWidth, QStringLiteral("myExamsContent"));
    _area->setRefreshAction([this] { return load(); });
    setBody(new BrandWatermark(_area, BrandWatermark::page()));
    // _loading starts as true, so this first draw shows the spinner before load() begins.
    _redraw();
    (void)load();
}

MyExamsScreen::~MyExamsScreen() = default;

// A reload can begin while an earlier one is waiting. If load 2 starts before load 1 answers, load
// 1 finds 1 != 2 and returns without touching the state, whichever answer comes first.
QCoro::Task<> MyExamsScreen::load() {
    QPointer<MyExamsScreen> self(this);
    const quint64 serial = ++_loads;
    ExamEngineService* engine = _engine.get();
    std::optional<QList<MyExam>> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await engine->mine();
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, since _loads can't be read once the screen is gone.
    if (!self || serial != _loads)
        co_return;
    if (loaded) {
        _exams = std::move(*loaded);
        _error.reset();
    } else {
        // _exams is left alone on failure, so a list loaded earlier stays visible below the error.
        _error = errorText(failure);
    }
    // Not set to true again by a later load, so the spinner belongs to the first one.
    _loading = false;
    _redraw();
}

// Asks for the opposite of the exam's present state, and changes the card only after the server
// has agreed.
void MyExamsScreen::toggle(int row) {
    if (row < 0 || row >= _exams.size())
        return;
    const MyExam exam = _exams.at(row);
    const bool publish = !exam.published;
    auto call = publish ? _engine->publish(exam.id) : _engine->unpublish(exam.id);
    startTask(
        this, std::move(call),
        [this, id = exam.id, publish] {
            // Searched by id and not by row, because a reload may have replaced or reordered the
            // list in the meantime. If the exam is gone, nothing is changed.
            for (MyExam& held : _exams) {
                if (held.id == id)
                    held.published = publish;
            }
            _redraw();
            Toast::showOn(window(), toggledText(publish));
        },
        [this](const QString& error) { Toast::showOn(window(), error); });
}

void MyExamsScreen::_redraw() {
    _spinner->setVisible(_loading);
    setPlainText(_errorText, _error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    _empty->setVisible(!_loading && !_error && _exams.isEmpty());
    // The items hold row numbers alone, so they need rebuilding only when the count differs. With
    // the same count the changed exams are announced through dataChanged, which makes the view ask
    // for the cards again.
    if (_model->rowCount() != _exams.size()) {
        _model->clear();
        for (qsizetype i = 0; i < _exams.size(); ++i) {
            auto* item = new QStandardItem;
            item->setData(int(i), kRowRole);
            _model->appendRow(item);
        }
    } else if (_model->rowCount() > 0) {
        Q_EMIT _model->dataChanged(_model->index(0, 0), _model->index(_model->rowCount() - 1, 0));
    }
    _list->setVisible(!_exams.isEmpty());
}
