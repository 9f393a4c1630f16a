#pragma once

#include "features/live_classroom/models/class_session_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class ApiClient;
class AuthProvider;

// The signed-in student's or teacher's class sessions and what the home pages show beside them (the teacher's
// summary and programs, the student's open exams), and the teacher's operations on a session: schedule, start
// now, go live, complete. Emits changed() after each change.
//
// Each load replaces a list whole, so a page may keep the list it drew. A failed load never fails its caller:
// its display text goes to error(). Results that arrive after reset() or after another user's data was asked
// for are dropped (generation counter), so one user's sessions never show for the next. Following the signed-in
// user (followAuth), every end of a session (the account menu, a gate's sign-out, expiry) resets it.
class SessionsHubProvider : public QObject {
    Q_OBJECT

public:
    explicit SessionsHubProvider(ApiClient& api, QObject* parent = nullptr);

    const TeacherSelf& teacherProfile() const { return _teacherProfile; }
    const QList<TeacherProgram>& programs() const { return _programs; }
    const QList<ClassSessionModel>& sessions() const { return _sessions; }
    const QList<AvailableExam>& exams() const { return _exams; }
    bool isLoading() const { return _loadsRunning > 0; }
    bool isLoaded() const { return _isLoaded; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<QString>& userId() const { return _userId; }
    bool asTeacher() const { return _asTeacher; }

    // Loads the data of `userId` unless a load runs or that user's data is already held; a different user's
    // data is dropped first. Does not wait for the load.
    void ensureLoaded(std::optional<QString> userId, bool asTeacher);
    // GET /sessions/mine, then GET /exam-engine/available. Never fails.
    QCoro::Task<> loadStudent();
    // GET /teachers/me, then for an approved teacher GET /programs/teaching and GET /sessions/mine. Never fails.
    QCoro::Task<> loadTeacher();
    // The load that ensureLoaded last chose.
    QCoro::Task<> retry();
    // Forgets everything (sign-out); asTeacher keeps its value.
    void reset();
    // Resets whenever the signed-in user signs out (by any road) or another user signs in.
    void followAuth(AuthProvider& auth);

    // The teacher's operations: the request's failure reaches the caller; the reload afterwards records its
    // own failure in error().
    QCoro::Task<> scheduleClass(TeacherProgram program, QString subject, QDateTime start);
    QCoro::Task<ClassSessionModel> startClass(TeacherProgram program, QString subject);
    QCoro::Task<ClassSessionModel> goLive(QString sessionId);
    QCoro::Task<> endClass(QString sessionId);
    // The classroom page of this session let the user into the class (its join succeeded). A teacher's class
    // is completed on the way back only when it was entered: a page that never got in completes nothing.
    void noteClassEntered(const QString& sessionId);
    // Whether the session was entered since it was last asked; forgets it.
    bool takeClassEntered(const QString& sessionId);

    // The body of POST /sessions for a class of `program` in `subject` starting at `start`.
    static QJsonObject newSessionBody(const TeacherProgram& program, const QString& subject, const QDateTime& start);

Q_SIGNALS:
    void changed();

private:
    enum class Load { student, teacher };
    QCoro::Task<> _load(Load kind);
    void _dropData();
    QCoro::Task<std::optional<QJsonObject>> _createSession(TeacherProgram program, QString subject, QDateTime start);

    ApiClient& _api;
    TeacherSelf _teacherProfile;
    QList<TeacherProgram> _programs;
    QList<ClassSessionModel> _sessions;
    QList<AvailableExam> _exams;
    int _loadsRunning = 0;
    bool _isLoaded = false;
    std::optional<QString> _error;
    std::optional<QString> _userId;
    bool _asTeacher = true;
    QSet<QString> _entered;
    // Grows with every reset and change of user; a load of an older generation leaves the state alone.
    quint64 _generation = 0;
};
