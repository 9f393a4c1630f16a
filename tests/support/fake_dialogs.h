#pragma once

#include "core/components/ui/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// Dialogs that answer on cue instead of opening: queue the next answers, then read what was asked.
// Without a queued answer a choice is closed without choosing and a question is cancelled, as Esc would.
// Header-only; link the test with `ui`.
class FakeDialogs : public Dialogs {
public:
    struct Asked {
        QString kind; // "choose" or "confirm"
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QStringList options;
        int checkedIndex = -1;
        QString cancelLabel;
        QString confirmLabel;
    };

    QList<Asked> asked;

    void setNextChoice(std::optional<int> index) { _choices.push_back(index); }
    void setNextConfirm(bool answer) { _confirms.push_back(answer); }

    QCoro::Task<std::optional<int>> choose(QWidget* parent, QString title, QStringList options,
                                           int checkedIndex = -1) override {
        asked.append({QString::fromLatin1("choose"), parent, title, {}, options, checkedIndex, {}, {}});
        std::optional<int> answer;
        if (!_choices.empty()) {
            answer = _choices.front();
            _choices.pop_front();
        }
        co_return answer;
    }

    QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                              QString confirmLabel) override {
        asked.append({QString::fromLatin1("confirm"), parent, title, text, {}, -1, cancelLabel, confirmLabel});
        bool answer = false;
        if (!_confirms.empty()) {
            answer = _confirms.front();
            _confirms.pop_front();
        }
        co_return answer;
    }

private:
    std::deque<std::optional<int>> _choices;
    std::deque<bool> _confirms;
};
