#include "core/components/ui/date_time_picker.h"

#include "core/components/ui/dialog_frame.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// A dialog with a title, the picking widget and the two answers; Enter confirms, Esc cancels.
QDialog* makeDialog(QWidget* parent, const QString& title, QWidget* picker) {
    auto* dialog = dialogframe::make(parent, title, QStringLiteral("pickerDialog"));
    QVBoxLayout* layout = dialogframe::column(dialog);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(heading);
    layout->addWidget(picker);
    dialogframe::addAnswers(dialog, layout,
                            {QCoreApplication::translate("DateTimePicker", "إلغاء"), QStringLiteral("pickerCancel")},
                            {QCoreApplication::translate("DateTimePicker", "تم"), QStringLiteral("pickerConfirm")});
    picker->setFocus();
    return dialog;
}

// Shows the dialog and waits for it to close: whether it was accepted (not when it went unanswered).
QCoro::Task<bool> accepted(QPointer<QDialog> dialog) {
    dialogframe::Closed closed(dialog);
    dialog->open();
    co_return co_await closed == QDialog::Accepted;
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
    if (!co_await accepted(dialog) || !picked->isValid())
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
    if (!co_await accepted(dialog) || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}
