#pragma once

#include "features/exams/models/attempt_record.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class ExamEngineService;
class QTimer;
class SecureStorageService;

// The weekly exam's fixed durations; tests shorten them.
struct ExamTiming {
    static constexpr std::chrono::milliseconds kTick{1000};
    static constexpr std::chrono::milliseconds kRetry{5000};
    std::chrono::milliseconds tick = kTick;   // one second of the countdown
    std::chrono::milliseconds retry = kRetry; // between termination runs
};

// One visit to a weekly exam attempt, from the page's opening to its closing: the question on screen, its
// countdown, the answers, and the termination after a violation with its local mark and retries. The page
// draws from it (changed()) and leaves when it says so (exited()).
//
// A visit is a scope. end() stops everything at once; every continuation checks, after each wait, that its
// visit is alive and not ended (live()) before it touches anything. Several visits of the same attempt may
// overlap for a moment (a page closing late while a new one opens): only the newest visit of an attempt id
// clears its mark or leaves the page, so a late answer for an older visit never ends a newer one.
//
// The local mark ("weekly_{attemptId}" in encrypted storage) is written as soon as the first question is about
// to be shown, and again at every termination run before the server is told; it is cleared only when the
// server reports the attempt finished. While it is set, opening the attempt again goes straight to the stopped
// state and terminates it: a question once shown on this machine is never shown again after the program was
// closed or killed, whatever step it was at.
class ExamAttempt : public QObject {
    Q_OBJECT

public:
    using Timing = ExamTiming;

    enum class View { loading, startFailed, question, stopped };

    struct Exit {
        bool cancelled = false; // the cancellation page; else the result page with the values below
        int score = 0;
        int total = 0;
        bool passed = false;
    };

    ExamAttempt(ExamEngineService& engine, std::shared_ptr<SecureStorageService> storage, QString examId,
                std::optional<QString> attemptId, Timing timing = {}, QObject* parent = nullptr);
    ~ExamAttempt() override;

    View view() const;
    bool loading() const { return _loading; }
    bool submitting() const { return _submitting; }
    bool finished() const { return _finished; }
    bool stopped() const { return _stopped; }
    bool terminating() const { return _terminating; }
    bool ended() const { return _ended; }
    const std::optional<QString>& attemptId() const { return _attemptId; }
    const std::optional<ExamQuestion>& question() const { return _question; }
    int total() const { return _total; }
    int secondsLeft() const { return _secondsLeft; }
    std::optional<int> chosen() const { return _chosen; }
    const std::optional<QString>& error() const { return _error; }
    bool countdownRunning() const;
    bool retryRunning() const;
    // The question is the last one of the exam.
    bool lastQuestion() const { return _question && _question->position + 1 == _total; }

    // The page counts a leave of the window while this holds: the first answer has come, and the exam is
    // neither finished nor stopped.
    bool isMonitoring() const { return !_ended && !_loading && !_finished && !_stopped; }

    // "{mm}:{ss}" of the seconds left, each at least two digits.
    static QString formatTime(int seconds);

    // Starts or resumes the attempt.
    void begin();
    // Makes an option the chosen one (not while an answer is on its way).
    void choose(int index);
    // Sends the answer to the question held; `timedOut` sends it without a choice.
    void submit(bool timedOut = false);
    // The window was left: stops the exam and terminates the attempt. True when it counted (the page then
    // reports the violation).
    bool focusViolation();
    // Ends the visit: timers stop and no continuation touches anything afterwards.
    void end();

    static bool live(const QPointer<ExamAttempt>& attempt) { return attempt && !attempt->_ended; }
    // The storage id of the attempt's local mark.
    static QString markId(const QString& attemptId) { return QStringLiteral("weekly_") + attemptId; }

Q_SIGNALS:
    void changed();
    void exited(ExamAttempt::Exit exit);

private:
    QCoro::Task<> _begin();
    QCoro::Task<> _send(QJsonValue questionId, std::optional<int> selectedIndex);
    // Shows the record's question, finishes, or stops; throws for a record it cannot use.
    QCoro::Task<> _apply(AttemptRecord record);
    QCoro::Task<> _terminate();
    void _scheduleTermination();
    void _tick();
    void _dropQuestion(const std::exception_ptr& failure);
    void _finish(const AttemptRecord& record);
    void _leave(Exit exit);
    void _claim(const QString& attemptId);
    // This visit is alive, not ended, and the newest one of its attempt.
    bool _current() const;
    void _notify() { Q_EMIT changed(); }

    ExamEngineService& _engine;
    std::shared_ptr<SecureStorageService> _storage;
    const QString _examId;
    const Timing _timing;
    const quint64 _serial;
    std::optional<QString> _attemptId;
    std::optional<ExamQuestion> _question;
    int _total = 0;
    int _secondsLeft = 0;
    std::optional<int> _chosen;
    std::optional<QString> _error;
    std::unique_ptr<QTimer> _countdown;
    std::unique_ptr<QTimer> _retry;
    bool _loading = true;
    bool _submitting = false;
    bool _finished = false;
    bool _stopped = false;
    bool _terminating = false;
    bool _ended = false;
    bool _began = false;
    // This visit has written the mark for a question it showed (so a later record of the same visit is not
    // taken for a marked attempt).
    bool _armed = false;
};
