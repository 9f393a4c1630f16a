#pragma once

#include "core/components/ui/date_time_picker.h"

#include <QList>
#include <deque>
#include <optional>

// Date and time pickers that answer on cue instead of opening: queue the next answers (none: the user closes the
// picker), then read what was asked. Without a queued answer a picker is closed without a choice, as Esc would.
// Header-only; link the test with `ui`.
class FakeDateTimePicker : public DateTimePicker {
public:
    struct Asked {
        QString kind; // "date" or "time"
        QWidget* parent = nullptr;
        QDate initialDate;
        QDate first;
        QDate last;
        QTime initialTime;
    };
    QList<Asked> asked;

    void setNextDate(std::optional<QDate> date) { _dates.push_back(date); }
    void setNextTime(std::optional<QTime> time) { _times.push_back(time); }

    QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate initial, QDate first, QDate last) override {
        asked.append({QStringLiteral("date"), parent, initial, first, last, {}});
        co_return next(_dates);
    }

    QCoro::Task<std::optional<QTime>> pickTime(QWidget* parent, QTime initial) override {
        asked.append({QStringLiteral("time"), parent, {}, {}, {}, initial});
        co_return next(_times);
    }

private:
    template <typename T> static std::optional<T> next(std::deque<std::optional<T>>& queue) {
        if (queue.empty())
            return std::nullopt;
        std::optional<T> answer = queue.front();
        queue.pop_front();
        return answer;
    }

    std::deque<std::optional<QDate>> _dates;
    std::deque<std::optional<QTime>> _times;
};
