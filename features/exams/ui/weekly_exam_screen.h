#pragma once

#include "features/exams/state/exam_attempt.h"
#include "features/monitoring/models/exam_route_args.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AppRouter;
class AuthProvider;
class ApiClient;
class Clipboard;
class ClipboardBlock;
class ExamEngineService;
class FocusMonitorObserver;
class MonitoringProvider;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SecureStorageService;

// The page on which a student sits a weekly exam under proctoring (/weekly-exam): one question at a time with
// its countdown, no way back, and leaving the window stops the exam and terminates the attempt (ExamAttempt
// holds all of that; this page draws it). While a question is shown nothing leaves or enters the page through
// the clipboard, drag and drop or the selection, and the window's shortcuts and back keys do nothing.
class WeeklyExamScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kBarColour = 0xFFD32F2F;
    static constexpr QRgb kChosenColour = 0xFF0F7C82;

    WeeklyExamScreen(ApiClient& api, std::shared_ptr<SecureStorageService> storage, Clipboard& clipboard,
                     AuthProvider& auth, MonitoringProvider& monitoring, AppRouter& router, WeeklyExamArgs args,
                     ExamAttempt::Timing timing = {}, QWidget* parent = nullptr);
    ~WeeklyExamScreen() override;

    ExamAttempt& attempt() const { return *_attempt; }
    FocusMonitorObserver& focusObserver() const { return *_focus; }
    // The clipboard and the window's shortcuts are held off (while a question is shown).
    bool locked() const { return _lock != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildBar();
    QWidget* _buildStartFailed();
    QWidget* _buildQuestion();
    QWidget* _buildStopped();
    void _open();
    void _redraw();
    void _drawQuestion();
    void _syncLock();
    void _onFocusViolation();
    void _onExited(ExamAttempt::Exit exit);

    ApiClient& _api;
    Clipboard& _clipboard;
    AuthProvider& _auth;
    MonitoringProvider& _monitoring;
    AppRouter& _router;
    const WeeklyExamArgs _args;
    std::unique_ptr<ExamEngineService> _engine;
    std::unique_ptr<ExamAttempt> _attempt;
    FocusMonitorObserver* _focus;
    std::unique_ptr<ClipboardBlock> _lock;

    QWidget* _bar;
    QLabel* _title;
    QLabel* _timer;
    QStackedWidget* _views;
    QLabel* _failedText;
    QPushButton* _backHome;
    QProgressBar* _progress;
    QLabel* _counter;
    QLabel* _questionText;
    QVBoxLayout* _optionsColumn;
    QButtonGroup* _options;
    QLabel* _error;
    QPushButton* _submit;
    QLabel* _stoppedText;
    // The question whose options are drawn (redrawn only when another comes).
    std::optional<QJsonValue> _drawnQuestion;
    std::optional<int> _drawnPosition;
    bool _opened = false;
    bool _testLeaveDone = false;
};
