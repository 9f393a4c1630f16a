#pragma once

#include "core/components/ui/file_picker.h"

#include <QList>
#include <deque>
#include <optional>

// A file picker that answers on cue: queue the next files (none: the user cancels), then read what was asked.
// Without a queued answer the picker is cancelled. Header-only; link the test with `ui`.
class FakeFilePicker : public FilePicker {
public:
    struct Asked {
        QString title;
        QStringList extensions;
    };
    QList<Asked> asked;

    void setNextFile(std::optional<PickedFile> file) { _answers.push_back(std::move(file)); }

    QCoro::Task<std::optional<PickedFile>> pickOne(QWidget*, QString title, QStringList extensions) override {
        asked.append({title, extensions});
        std::optional<PickedFile> answer;
        if (!_answers.empty()) {
            answer = std::move(_answers.front());
            _answers.pop_front();
        }
        co_return answer;
    }

private:
    std::deque<std::optional<PickedFile>> _answers;
};
