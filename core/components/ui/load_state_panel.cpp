/*
 * Shows the state of a load as a column of spinner, error row, empty note and content, with what
 * is visible decided in _render. A status arrives through setStatus, either from the owner or from
 * refresh, which calls the reader stored by bind. Retry runs the other way, from the button or a
 * key to the action or task the owner gave, and its outcome appears once the source reports a new
 * status.
 */
#include "core/components/ui/load_state_panel.h"

#include "core/components/models/paged_list_model.h"
#include "core/components/ui/spinner.h"
#include "core/utils/bidi_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kSpinnerSize = 32;
}

LoadStatePanel::LoadStatePanel(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , _retrying([this](bool) { _render(); }) {
    setObjectName(QStringLiteral("loadStatePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    _spinner = new Spinner(kSpinnerSize);
    _spinner->setObjectName(QStringLiteral("loadSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);

    _errorRow = new QWidget;
    _errorRow->setObjectName(QStringLiteral("loadErrorRow"));
    auto* errorLayout = new QHBoxLayout(_errorRow);
    errorLayout->setContentsMargins(4, 0, 4, 0);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("loadError"));
    // The server's words among them: never markup.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setProperty("loadError", true);
    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("loadRetry"));
    _retry->setFlat(true);
    _retry->setCursor(Qt::PointingHandCursor);
    connect(_retry, &QPushButton::clicked, this, &LoadStatePanel::retry);
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry);
    errorLayout->addStretch(1);
    layout->addWidget(_errorRow);

    _emptyNote = new QLabel;
    _emptyNote->setObjectName(QStringLiteral("loadEmptyNote"));
    _emptyNote->setAlignment(Qt::AlignCenter);
    _emptyNote->setWordWrap(true);
    _emptyNote->setProperty("emptyNote", true);
    layout->addWidget(_emptyNote);

    setContent(content);
    _retry->setText(tr("إعادة المحاولة"));
    // With no content, setContent returns before it draws, so the first draw is made here.
    _render();
}

// The panel owns its content: a replaced widget is deleted once control is back in the event loop,
// so callers must not keep using it. Passing the current widget again changes nothing.
void LoadStatePanel::setContent(QWidget* content) {
    if (_content == content)
        return;
    if (_content)
        _content->deleteLater();
    _content = content;
    if (_content)
        layout()->addWidget(_content);
    _render();
}

void LoadStatePanel::setEmptyText(const QString& text) {
    _emptyNote->setText(text);
    _render();
}

void LoadStatePanel::setParts(Parts parts) {
    _parts = parts;
    _render();
}

void LoadStatePanel::setStatus(const LoadStatus& status) {
    _status = status;
    _render();
}

void LoadStatePanel::refresh() {
    if (_read)
        setStatus(_read());
}

// An action and a task replace each other, so retry never has to choose between two.
void LoadStatePanel::setRetryAction(std::function<void()> retry) {
    _retryAction = std::move(retry);
    _retryTask = nullptr;
}

void LoadStatePanel::setRetryTask(std::function<QCoro::Task<>()> retry) {
    _retryTask = std::move(retry);
    _retryAction = nullptr;
}

// The result tells whether a retry was begun, which keyPressEvent uses to decide if the key was
// consumed. An action runs on each call, while a task is refused as long as the previous one is
// busy.
bool LoadStatePanel::retry() {
    if (_status.error.isEmpty() || !(_parts & ErrorPart))
        return false;
    if (_retryAction) {
        _retryAction();
        return true;
    }
    if (!_retryTask)
        return false;
    // The source records its own failure in its status; nothing more to show here.
    return startTask(
        this, _retrying, _retryTask, [] {}, [](const QString&) {});
}

void LoadStatePanel::bind(PagedListModelBase* model) {
    // This draws the model's status at once, as the general bind ends in refresh.
    bind(model, &PagedListModelBase::stateChanged, [model] { return model->status(); });
    // Rows coming and going change what shows too.
    connect(model, &QAbstractItemModel::rowsInserted, this, &LoadStatePanel::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &LoadStatePanel::refresh);
    setRetryAction([model] { model->retry(); });
}

// The pieces are decided independently. During a reload (loading and loaded both true) the spinner
// stays hidden, because an earlier answer is already there to show.
void LoadStatePanel::_render() {
    const bool failed = !_status.error.isEmpty();
    _spinner->setVisible((_parts & SpinnerPart) && _status.loading && !_status.loaded);
    _errorRow->setVisible((_parts & ErrorPart) && failed);
    // The message may run in another direction than the sentence around it; isolating it keeps the
    // two from reordering each other.
    _errorText->setText(tr("تعذّر تحميل البيانات: %1").arg(isolate(_status.error)));
    _retry->setEnabled(!_retrying.isBusy());
    _emptyNote->setVisible((_parts & EmptyNotePart) && !_emptyNote->text().isEmpty() && _status.loaded &&
                           _status.empty);
    // Depends on `empty` alone, so rows already read stay on screen while a later load runs or
    // fails.
    if (_content)
        _content->setVisible(!_status.empty);
}

void LoadStatePanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F5:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Asks whether the row is shown within the panel, so the keys do nothing special when
        // there is no failure or the error part is switched off. They then go on to the base
        // class, as they do when retry starts nothing.
        if (_errorRow->isVisibleTo(this) && retry()) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void LoadStatePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _retry->setText(tr("إعادة المحاولة"));
        // The failure sentence is built from a translated template and has to be composed again.
        // The empty note is the caller's own text and is left as it is.
        _render();
    }
}
