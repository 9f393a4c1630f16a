#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QTime>
#include <optional>

class QWidget;

// The date and time pickers pages ask with. Pages hold a DateTimePicker& so that tests can answer on cue
// (tests/support/fake_date_time_picker.h). Both give local wall-clock values (datetime::localDateTime joins
// them); each opens over `parent`, modal to its window and in its text direction, and the coroutine finishes
// when it closes: the caller must check that it is still alive afterwards.
class DateTimePicker {
public:
    virtual ~DateTimePicker() = default;

    // A day between `first` and `last` (both included), starting on `initial` (held within them). None when
    // closed without a choice.
    virtual QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) = 0;
    // An hour and minute of the day, starting at `initial`. None when closed without a choice.
    virtual QCoro::Task<std::optional<QTime>> pickTime(QWidget* parent, QTime initial) = 0;
};

// The pickers of the running application: a calendar and an hour-and-minute field in a dialog. Enter takes the
// choice, Esc closes without one.
class WidgetDateTimePicker : public DateTimePicker {
public:
    // Pickers asked without a parent open over `defaultParent` (the root view), when it is still there.
    explicit WidgetDateTimePicker(QWidget* defaultParent = nullptr);

    QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) override;
    QCoro::Task<std::optional<QTime>> pickTime(QWidget* parent, QTime initial) override;

private:
    QWidget* _parentOr(QWidget* parent) const;

    QPointer<QWidget> _defaultParent;
};
