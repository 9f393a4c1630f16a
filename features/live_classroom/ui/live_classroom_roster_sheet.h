#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class BottomSheet;
class ClassroomProvider;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class RosterListModel;

// The teacher's roster: the classroom's live roster (raised hands first) with each student's rights and the
// buttons that give or take them, kept in step with the classroom. It is shown in a BottomSheet over the
// classroom page's window (open()): 60 % of the window's height at first, dragged between 30 % and 90 %; Esc or a
// click beside it closes it.
//
// The rows are a RosterListModel in a list view, each row a widget of its own (persistent editor) holding its
// buttons: a change of the class updates only the rows that changed, so the keyboard focus, the current row and
// the selection stay where they were, and Tab goes from the sheet's buttons through each row's buttons in row order.
class LiveClassroomRosterSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInitialShare = 0.6;
    static constexpr double kMinShare = 0.3;
    static constexpr double kMaxShare = 0.9;

    explicit LiveClassroomRosterSheet(ClassroomProvider& classroom, QWidget* parent = nullptr);

    // Opens the roster in a sheet sliding up over the window of `page`; the sheet closes with the page.
    static BottomSheet* open(ClassroomProvider& classroom, QWidget* page);

    RosterListModel* model() const { return _model; }
    QListView* view() const { return _view; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    void _retranslate();
    void _openRowWidgets(const QModelIndex& parent, int first, int last);
    void _orderTabs();
    void _toggleMic(const QString& userId);
    void _toggleCam(const QString& userId);
    void _send(QCoro::Task<> request);

    ClassroomProvider& _classroom;
    RosterListModel* _model;
    QLabel* _speakerError;
    QPushButton* _grantAllMic;
    QPushButton* _grantAllCam;
    QPushButton* _revokeAll;
    QLabel* _heading;
    QLabel* _empty;
    QListView* _view;
};
