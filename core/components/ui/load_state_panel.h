#pragma once

#include "core/components/models/load_status.h"
#include "core/components/ui/page_task.h"

#include <QWidget>
#include <functional>

class PagedListModelBase;
class QLabel;
class QPushButton;
class Spinner;

// The block of a page that shows what a load gives: a spinner while the first answer is on its way, the failure
// ("could not load the data: …") with a retry button, a note when the answer was empty, and the content (a list
// view) when there is something to show. The pieces stand in a column, each shown only when it applies, so the
// panel fits in a scrolling page. Enter or F5 inside the panel retries while the failure shows; a retry that is
// still running is not started again.
class LoadStatePanel : public QWidget {
    Q_OBJECT

public:
    enum Part {
        SpinnerPart = 0x1,
        ErrorPart = 0x2,
        EmptyNotePart = 0x4,
    };
    Q_DECLARE_FLAGS(Parts, Part)

    explicit LoadStatePanel(QWidget* content = nullptr, QWidget* parent = nullptr);

    // The widget shown while there is something to show (may be none).
    void setContent(QWidget* content);
    // The note of an empty answer; without one, nothing shows then.
    void setEmptyText(const QString& text);
    // Which pieces this panel draws (all by default): a page with two lists under one load shows the spinner
    // and the failure once.
    void setParts(Parts parts);

    // Draws `status`.
    void setStatus(const LoadStatus& status);
    const LoadStatus& status() const { return _status; }
    // What retry does: a plain action, or a task (a second retry waits until it has ended).
    void setRetryAction(std::function<void()> retry);
    void setRetryTask(std::function<QCoro::Task<>()> retry);
    // Runs the retry action, when the failure shows and no retry is running.
    bool retry();
    bool isRetrying() const { return _retrying.isBusy(); }

    // One call for a paged list: its status on every change, and retry asks for the failed page again.
    void bind(PagedListModelBase* model);
    // Any other source: `read` gives the status, drawn now and on every `signal` of `source`.
    template <typename Source, typename Signal>
    void bind(Source* source, Signal signal, std::function<LoadStatus()> read) {
        _read = std::move(read);
        connect(source, signal, this, &LoadStatePanel::refresh);
        refresh();
    }
    // Draws the bound source's status again.
    void refresh();

    Spinner* spinner() const { return _spinner; }
    QWidget* errorRow() const { return _errorRow; }
    QLabel* errorLabel() const { return _errorText; }
    QPushButton* retryButton() const { return _retry; }
    QLabel* emptyNote() const { return _emptyNote; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _render();

    QWidget* _content = nullptr;
    Spinner* _spinner;
    QWidget* _errorRow;
    QLabel* _errorText;
    QPushButton* _retry;
    QLabel* _emptyNote;
    Parts _parts = Parts(SpinnerPart | ErrorPart | EmptyNotePart);
    LoadStatus _status;
    std::function<LoadStatus()> _read;
    std::function<void()> _retryAction;
    std::function<QCoro::Task<>()> _retryTask;
    BusyFlag _retrying;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LoadStatePanel::Parts)
