#pragma once

#include "core/components/ui/page_scaffold.h"
#include "features/exams/models/exam_draft.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>

class ApiClient;
class ExamEngineService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The teacher composes a weekly exam of timed multiple-choice questions for one of the teacher's subjects, and
// saves it as a draft or publishes it. Opened on top of the teacher dashboard; `close` takes it off again and
// `openMyExams` opens the teacher's list on top of it.
class ExamBuilderScreen : public PageScaffold {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> close;
        std::function<void()> openMyExams;
    };

    ExamBuilderScreen(ApiClient& api, QStringList subjects, Hooks hooks, QWidget* parent = nullptr);
    ~ExamBuilderScreen() override;
    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }

    // The exam as typed so far.
    ExamDraft draft() const;
    int questionCount() const { return int(_questions.size()); }
    // Adds a fresh question (not past the limit) and removes one (not the last).
    void addQuestion();
    void removeQuestion(int index);
    // Checks, then sends; `publish` also publishes the created exam.
    void save(bool publish);

private:
    struct QuestionCard;

    QWidget* _buildHead();
    void _rebuildCards();
    void _syncButtons();
    QCoro::Task<> _send(ExamDraft draft, bool publish);
    void _toast(const QString& text);

    std::unique_ptr<ExamEngineService> _engine;
    const QStringList _subjects;
    Hooks _hooks;
    QString _subject;
    int _passPercent = ExamDraft::kDefaultPassPercent;
    bool _saving = false;
    QComboBox* _subjectBox = nullptr;
    QLineEdit* _title;
    QSlider* _pass;
    QLabel* _passValue;
    QVBoxLayout* _cards;
    std::vector<std::unique_ptr<QuestionCard>> _questions;
    QPushButton* _add;
    QPushButton* _draftButton;
    QPushButton* _publishButton;
};
