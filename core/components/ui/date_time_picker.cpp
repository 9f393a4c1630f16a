#include "core/components/ui/date_time_picker.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <coroutine>
#include <memory>

namespace {

// Awaits the closing of a dialog: whether it was accepted; false too when it was destroyed unanswered (its parent
// went away). The waiter resumes from the event loop, never inside the dialog's own call stack, so whatever the
// caller does next is safe; the dialog is deleted once closed.
class Closed {
public:
    explicit Closed(QDialog* dialog)
        : _state(std::make_shared<State>()) {
        auto state = _state;
        QObject::connect(dialog, &QDialog::finished, dialog, [state, dialog](int code) {
            dialog->deleteLater();
            finish(state, code == QDialog::Accepted);
        });
        QObject::connect(dialog, &QObject::destroyed, [state] { finish(state, false); });
    }

    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    bool await_resume() const { return _state->accepted; }

private:
    struct State {
        bool done = false;
        bool accepted = false;
        std::coroutine_handle<> waiter;
    };

    static void finish(const std::shared_ptr<State>& state, bool accepted) {
        if (state->done)
            return;
        state->done = true;
        state->accepted = accepted;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (auto waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};

// A dialog with a title, the picking widget and the two answers; Enter confirms, Esc cancels.
QDialog* makeDialog(QWidget* parent, const QString& title, QWidget* picker) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("pickerDialog"));
    dialog->setWindowTitle(title);
    // A dialog is a window of its own and would take the application's direction, not its page's.
    dialog->setLayoutDirection(parent ? parent->layoutDirection() : QGuiApplication::layoutDirection());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(heading);
    layout->addWidget(picker);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("DateTimePicker", "إلغاء"));
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QCoreApplication::translate("DateTimePicker", "تم"));
    confirm->setObjectName(QStringLiteral("pickerConfirm"));
    confirm->setFlat(true);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    picker->setFocus();
    return dialog;
}

} // namespace

WidgetDateTimePicker::WidgetDateTimePicker(QWidget* defaultParent)
    : _defaultParent(defaultParent) {}

QWidget* WidgetDateTimePicker::_parentOr(QWidget* parent) const {
    return parent ? parent : _defaultParent.data();
}

QCoro::Task<std::optional<QDate>> WidgetDateTimePicker::pickDate(QWidget* parent, QDate initial, QDate first,
                                                                 QDate last) {
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setAccessibleName(QCoreApplication::translate("DateTimePicker", "اختر اليوم"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (last < first)
        last = first;
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial.isValid() ? std::clamp(initial, first, last) : first);
    QPointer<QDialog> dialog =
        makeDialog(_parentOr(parent), QCoreApplication::translate("DateTimePicker", "اختر اليوم"), calendar);
    // Enter or a double click on a day takes it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // Read while the dialog is still there: it is deleted before this coroutine resumes.
    auto picked = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::accepted, calendar, [picked, calendar] { *picked = calendar->selectedDate(); });
    Closed closed(dialog);
    dialog->open();
    const bool accepted = co_await closed;
    if (!accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}

QCoro::Task<std::optional<QTime>> WidgetDateTimePicker::pickTime(QWidget* parent, QTime initial) {
    auto* field = new QTimeEdit(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(0, 0));
    field->setObjectName(QStringLiteral("timePickerField"));
    field->setAccessibleName(QCoreApplication::translate("DateTimePicker", "اختر الوقت"));
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    // Hours and minutes read left to right in every language, as the rest of the application writes them.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignCenter);
    QPointer<QDialog> dialog =
        makeDialog(_parentOr(parent), QCoreApplication::translate("DateTimePicker", "اختر الوقت"), field);
    auto picked = std::make_shared<QTime>();
    QObject::connect(dialog, &QDialog::accepted, field, [picked, field] { *picked = field->time(); });
    Closed closed(dialog);
    dialog->open();
    const bool accepted = co_await closed;
    if (!accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}
