#pragma once

#include "core/components/ui/page_scaffold.h"
#include "features/live_classroom/models/class_session_model.h"

#include <QCoro/QCoroTask>
#include <optional>

class AppRouter;
class AuthProvider;
class CardListView;
class ClassSessionListModel;
class Dialogs;
class PullRefreshArea;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QToolButton;
class SectionTitle;
class SessionsHubProvider;
class Spinner;

// The signed-in teacher's home (/teacher): the greeting, the classes scheduled but not yet live (each can be
// started), and the programs assigned to the teacher, each with "start the class" (which enters the class of
// that program and subject that is already live, or starts one). The class page opens on top in teacher view;
// when it closes, the class is completed. Everything comes from the sessions hub and the authentication
// state, and is drawn again whenever either notifies; F5 or a pull reloads.
class TeacherDashboardScreen : public PageScaffold {
    Q_OBJECT

public:
    TeacherDashboardScreen(AuthProvider& auth, SessionsHubProvider& hub, AppRouter& router, Dialogs& dialogs,
                           QWidget* parent = nullptr);

    CardListView* scheduledList() const { return _scheduledList; }
    CardListView* programsList() const { return _programsList; }

    // "{yyyy}-{MM}-{dd}  {HH}:{mm}" in local time, whatever zone `time` carries.
    static QString formatTime(const QDateTime& time);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _redraw();
    void _retranslate();
    void _ensureLoaded();
    QCoro::Task<> _startProgramClass(TeacherProgram program);
    QCoro::Task<> _startScheduled(QString sessionId);
    void _enterClass(const ClassSessionModel& session);
    void _classClosed(const QString& sessionId);
    void _showStartFailure(const QString& error);

    AuthProvider& _auth;
    SessionsHubProvider& _hub;
    AppRouter& _router;
    Dialogs& _dialogs;
    ClassSessionListModel* _sessions;
    QSortFilterProxyModel* _scheduled;
    QStandardItemModel* _programs;
    PullRefreshArea* _area;
    QToolButton* _supervisorButton;
    QLabel* _greeting;
    QLabel* _summary;
    Spinner* _spinner;
    QWidget* _errorRow;
    QLabel* _errorText;
    QPushButton* _retry;
    SectionTitle* _scheduledTitle;
    CardListView* _scheduledList;
    SectionTitle* _programsTitle;
    QLabel* _noPrograms;
    CardListView* _programsList;
    bool _ensureQueued = false;
    bool _starting = false;
};
