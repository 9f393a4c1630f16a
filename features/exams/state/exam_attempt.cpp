/*
 * Runs one visit to an exam attempt. Records that come from opening the attempt or from an answer
 * go through _apply(), which shows the question, finishes or stops. Leaving the window, or finding
 * the mark, leads to _terminate(), which a timer repeats until the server confirms. The coroutines
 * are started without being awaited, so they report failures through _error and changed(). A table
 * shared by all visits holds the serial of the newest visit per attempt id and decides who may
 * clear the mark or emit exited().
 */
#include "features/exams/state/exam_attempt.h"

#include "core/network/api_exception.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/error_text.h"
#include "features/exams/exam_logging.h"
#include "features/exams/services/exam_engine_service.h"
#include "features/exams/state/exam_test_hooks.h"

#include <QHash>
#include <QTimer>

namespace {

// Built outside the coroutines: g++ 12 miscompiles string literals inside them.
const QString kCompleted = QStringLiteral("COMPLETED");

// Serials start at 1, so the 0 that QHash::value() gives for an id without an entry never equals a
// visit's serial.
quint64 nextSerial() {
    static quint64 serials = 0;
    return ++serials;
}

// The newest visit of each attempt id.
QHash<QString, quint64>& newestVisits() {
    static QHash<QString, quint64> visits;
    return visits;
}

// "ApiException({statusCode}): {message}" for a failed server call; the display text for anything else.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.toString();
    } catch (...) {
        return errorText(failure);
    }
}

QString notConfirmedText() {
    return ExamAttempt::tr("لم يثبت إغلاق المحاولة بعد");
}

QString retryText() {
    return ExamAttempt::tr("الاختبار متوقف؛ تعذر تثبيت الإغلاق، وستعاد المحاولة تلقائياً.");
}

// Storage failures around the mark are logged and go no further: the server calls go on.
QCoro::Task<> markQuietly(std::shared_ptr<SecureStorageService> storage, QString id) {
    // Storage and id are held by value in the coroutine, so they last through the wait even if the
    // visit is destroyed meanwhile.
    try {
        co_await storage->markAssessmentViolation(id);
    } catch (...) {
        qCWarning(lcExam) << "the local exam mark could not be written";
    }
}

QCoro::Task<> clearQuietly(std::shared_ptr<SecureStorageService> storage, QString id) {
    try {
        co_await storage->clearAssessmentViolation(id);
    } catch (...) {
        qCWarning(lcExam) << "the local exam mark could not be cleared";
    }
}

} // namespace

ExamAttempt::ExamAttempt(ExamEngineService& engine, std::shared_ptr<SecureStorageService> storage, QString examId,
                         std::optional<QString> attemptId, Timing timing, QObject* parent)
    : QObject(parent)
    , _engine(engine)
    , _storage(std::move(storage))
    , _examId(std::move(examId))
    , _timing(timing)
    , _serial(nextSerial())
    , _attemptId(std::move(attemptId)) {
    // A resumed attempt is claimed at construction, before begin(), so an older visit of it loses
    // its rights at once. A new attempt has no id yet and is claimed in _apply().
    if (_attemptId)
        _claim(*_attemptId);
}

ExamAttempt::~ExamAttempt() {
    end();
}

ExamAttempt::View ExamAttempt::view() const {
    // Tested first because stopping leaves _question set; otherwise the question would stay on
    // screen.
    if (_stopped)
        return View::stopped;
    if (_loading)
        return View::loading;
    // Also startFailed after _dropQuestion(), which clears the question in the middle of an exam.
    return _question ? View::question : View::startFailed;
}

bool ExamAttempt::countdownRunning() const {
    return _countdown && _countdown->isActive();
}

bool ExamAttempt::retryRunning() const {
    return _retry && _retry->isActive();
}

QString ExamAttempt::formatTime(int seconds) {
    // 125 seconds give "02:05", 6000 give "100:00", and a negative value gives "00:00".
    seconds = std::max(seconds, 0);
    return QStringLiteral("%1:%2")
        .arg(QString::number(seconds / 60), 2, QLatin1Char('0'))
        .arg(QString::number(seconds % 60), 2, QLatin1Char('0'));
}

void ExamAttempt::begin() {
    // Only the first call counts, so one visit never starts the attempt twice.
    if (_began || _ended)
        return;
    _began = true;
    (void)_begin();
}

void ExamAttempt::end() {
    if (_ended)
        return;
    _ended = true;
    _countdown.reset();
    _retry.reset();
    // Removes only its own entry: if visit 4 ends after visit 5 has claimed the id, the entry 5
    // must stay, or visit 5 would no longer be current.
    if (_attemptId && newestVisits().value(*_attemptId) == _serial)
        newestVisits().remove(*_attemptId);
}

void ExamAttempt::_claim(const QString& attemptId) {
    newestVisits().insert(attemptId, _serial);
}

bool ExamAttempt::_current() const {
    // Before an attempt id is known there is nothing to compare, so a visit that has not ended
    // counts as current.
    return !_ended && (!_attemptId || newestVisits().value(*_attemptId) == _serial);
}

QCoro::Task<> ExamAttempt::_begin() {
    // The object may be deleted during a wait, so members may be touched afterwards only once this
    // pointer has been checked.
    QPointer<ExamAttempt> self(this);
    std::exception_ptr failure;
    try {
        AttemptRecord record;
        if (_attemptId)
            record = co_await _engine.current(*_attemptId);
        else
            record = co_await _engine.start(_examId);
        if (!live(self))
            co_return;
        co_await _apply(std::move(record));
    } catch (...) {
        // Also catches what _apply() throws, such as a failure to read the mark; every such case
        // ends as a failed start.
        failure = std::current_exception();
    }
    if (!failure || !live(self))
        co_return;
    qCWarning(lcExam) << "the exam could not be started:" << failureText(failure);
    _loading = false;
    _error = failureText(failure);
    _notify();
}

QCoro::Task<> ExamAttempt::_apply(AttemptRecord record) {
    QPointer<ExamAttempt> self(this);
    if (record.finished) {
        // Cleared before _finish(), because exited() lets the page close.
        if (record.attemptId && _current())
            co_await clearQuietly(_storage, markId(*record.attemptId));
        if (live(self))
            _finish(record);
        co_return;
    }
    // A record of another attempt than the one held cannot belong to this visit.
    if (_attemptId && *_attemptId != *record.attemptId)
        throw ApiFormatError("The record names another attempt");
    // The first record of a new attempt brings its id; from here on the visit competes with others
    // for it.
    if (!_attemptId) {
        _attemptId = record.attemptId;
        _claim(*_attemptId);
    }
    const QString id = *_attemptId;
    if (!_stopped) {
        // Once this visit has shown a question, the mark is its own and says nothing about an earlier visit.
        const bool marked = _armed ? false : co_await _storage->hasAssessmentViolation(markId(id));
        if (!live(self))
            co_return;
        if (!marked && !_stopped) {
            if (!_armed) {
                // The mark must be written before _question is set. If the program is killed
                // between the two, the attempt is blocked without having been seen; the other
                // order could show a question that leaves no trace.
                co_await markQuietly(_storage, markId(id));
                if (!live(self))
                    co_return;
                _armed = true;
            }
            if (!_stopped) {
                _total = record.total;
                _question = std::move(record.question);
                _secondsLeft = record.secondsLeft;
                // The choice belonged to the previous question and must not be sent with this one.
                _chosen.reset();
                _submitting = false;
                _loading = false;
                _error.reset();
                // Each question gets a new timer, so its first second is a full one.
                _countdown = std::make_unique<QTimer>();
                _countdown->setInterval(_timing.tick);
                connect(_countdown.get(), &QTimer::timeout, this, &ExamAttempt::_tick);
                _countdown->start();
                qCInfo(lcExam) << "question" << _question->position + 1 << "of" << _total << "shown";
                _notify();
                co_return;
            }
        }
    }
    if (!_stopped)
        qCInfo(lcExam) << "the attempt is marked on this machine; stopped without showing a question";
    // Reached when the mark was found or the exam was stopped while a record was on its way. The
    // new question is not stored, and the termination is started or continued.
    _stopped = true;
    _loading = false;
    _countdown.reset();
    _notify();
    _scheduleTermination();
}

void ExamAttempt::_tick() {
    if (_finished || _ended)
        return;
    // With 2 seconds left, one tick shows 1 and the next submits, so the countdown never shows 0
    // by itself.
    if (_secondsLeft > 1) {
        --_secondsLeft;
        _notify();
        return;
    }
    _countdown.reset();
    submit(true);
}

void ExamAttempt::choose(int index) {
    // The index comes from outside and is checked against this question's options, so _chosen can
    // always be sent.
    if (_ended || _submitting || !_question || index < 0 || index >= _question->options.size())
        return;
    _chosen = index;
    _notify();
}

void ExamAttempt::submit(bool timedOut) {
    // _submitting keeps a second click, or a timeout during a send, from answering the same
    // question twice.
    if (_ended || _finished || _stopped || _submitting || !_question || !_attemptId)
        return;
    _submitting = true;
    _countdown.reset();
    _notify();
    (void)_send(_question->id, timedOut ? std::nullopt : _chosen);
}

QCoro::Task<> ExamAttempt::_send(QJsonValue questionId, std::optional<int> selectedIndex) {
    QPointer<ExamAttempt> self(this);
    AttemptRecord record;
    try {
        record = co_await _engine.answer(*_attemptId, questionId, selectedIndex);
    } catch (const ApiException& error) {
        if (!live(self))
            co_return;
        // An unreadable reply does not tell that the answer was refused, so it must not be offered
        // for sending again.
        if (error.kind() == ApiException::Kind::malformedAnswer) {
            _dropQuestion(std::current_exception());
            co_return;
        }
        // Not taken: the question and the choice stay, and the button sends them again.
        _submitting = false;
        _error = failureText(std::current_exception());
        qCWarning(lcExam) << "an answer was not taken:" << ApiException::kindName(error.kind());
        _notify();
        co_return;
    }
    if (!live(self))
        co_return;
    try {
        // Has its own handler because the answer has been taken by now: any failure from here
        // drops the question instead of allowing a resend.
        co_await _apply(std::move(record));
    } catch (...) {
        if (live(self))
            _dropQuestion(std::current_exception());
    }
}

// The server took the answer but what came back cannot be shown: the question is dropped, so it can never be
// answered twice; reopening the exam resumes from the server's current question.
void ExamAttempt::_dropQuestion(const std::exception_ptr& failure) {
    qCWarning(lcExam) << "the record after an answer could not be used";
    _question.reset();
    _countdown.reset();
    _submitting = false;
    _error = failureText(failure);
    _notify();
}

void ExamAttempt::_finish(const AttemptRecord& record) {
    if (_finished)
        return;
    _leave(Exit{false, record.score, record.total, record.passed});
}

void ExamAttempt::_leave(Exit exit) {
    // Set even for a visit that is no longer the newest: its timers stop and it stays finished,
    // but it does not emit exited().
    _finished = true;
    _countdown.reset();
    _retry.reset();
    if (!_current())
        return;
    qCInfo(lcExam) << (exit.cancelled ? "the attempt was cancelled" : "the attempt is finished");
    Q_EMIT exited(exit);
}

bool ExamAttempt::focusViolation() {
    // While loading no question has been shown, so leaving the window does not count. Once
    // stopped, further leaves return false and are not reported again.
    if (_ended || _finished || _stopped || !_attemptId || _loading)
        return false;
    _stopped = true;
    _countdown.reset();
    qCInfo(lcExam) << "the window was left during the exam; terminating the attempt";
    _notify();
    _scheduleTermination();
    return true;
}

void ExamAttempt::_scheduleTermination() {
    if (_ended)
        return;
    // The timer is created once and keeps running through failed runs. The first run starts at
    // once, the next ones every 5 seconds by default.
    if (!_retry) {
        _retry = std::make_unique<QTimer>();
        _retry->setInterval(_timing.retry);
        connect(_retry.get(), &QTimer::timeout, this, [this] { (void)_terminate(); });
        _retry->start();
    }
    (void)_terminate();
}

QCoro::Task<> ExamAttempt::_terminate() {
    // A timer tick that comes while a run is still waiting is dropped here, so runs never overlap.
    if (_ended || _finished || _terminating || !_attemptId)
        co_return;
    QPointer<ExamAttempt> self(this);
    const QString id = *_attemptId;
    _terminating = true;
    examtesthooks::reached(examtesthooks::TerminationStep::beforeMark);
    // Written before the server is told, so that the attempt stays blocked here if the program ends now.
    co_await markQuietly(_storage, markId(id));
    examtesthooks::reached(examtesthooks::TerminationStep::afterMark);
    if (!live(self))
        co_return;
    try {
        co_await _engine.terminate(id);
        if (!live(self))
            co_return;
        // The call to terminate is not taken as proof; only a finished record read back from the
        // server allows the mark to be cleared.
        const AttemptRecord record = co_await _engine.current(id);
        if (!live(self))
            co_return;
        examtesthooks::reached(examtesthooks::TerminationStep::afterAnswer);
        // Thrown into the handler below, which keeps the mark and the retry timer, so the next
        // tick tries again.
        if (!record.finished)
            throw ApiException(notConfirmedText());
        if (_current())
            co_await clearQuietly(_storage, markId(id));
        if (live(self)) {
            _retry.reset();
            qCInfo(lcExam) << "the server confirmed the attempt closed";
            // The attempt may have been completed before the termination arrived, for example by a
            // last answer already on its way; then its result is shown, not the cancellation.
            if (record.status == kCompleted)
                _finish(record);
            else if (!_finished)
                _leave(Exit{true});
        }
    } catch (...) {
        if (live(self)) {
            qCWarning(lcExam) << "the termination is not confirmed yet; retrying";
            _error = retryText();
            _notify();
        }
    }
    // Tests only that the object exists, so the flag is also reset when the visit ended while the
    // handler's path was reached.
    if (self)
        _terminating = false;
}
