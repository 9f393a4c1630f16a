#pragma once

#include <QWidget>

class BottomSheet;
class ClassroomProvider;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The teacher's roster: the classroom's live roster (raised hands first) with each student's rights and the
// buttons that give or take them, redrawn whenever the classroom changes. It is shown in a BottomSheet over the
// classroom page's window (open()): 60 % of the window's height at first, dragged between 30 % and 90 %; Esc or a
// click beside it closes it.
class LiveClassroomRosterSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInitialShare = 0.6;
    static constexpr double kMinShare = 0.3;
    static constexpr double kMaxShare = 0.9;

    explicit LiveClassroomRosterSheet(ClassroomProvider& classroom, QWidget* parent = nullptr);

    // Opens the roster in a sheet sliding up over the window of `page`; the sheet closes with the page.
    static BottomSheet* open(ClassroomProvider& classroom, QWidget* page);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    void _retranslate();

    ClassroomProvider& _classroom;
    QLabel* _speakerError;
    QPushButton* _grantAllMic;
    QPushButton* _grantAllCam;
    QPushButton* _revokeAll;
    QLabel* _heading;
    QLabel* _empty;
    QScrollArea* _scroll;
    QWidget* _rows;
    QVBoxLayout* _rowsLayout;
};
