#pragma once

#include <QPointer>
#include <QWidget>

class ClassroomProvider;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The teacher's roster sheet: slides up over the classroom page from its bottom edge, 60 % of the page's
// height at first, dragged by its handle between 30 % and 90 %. It shows the classroom's live roster (raised
// hands first) with each student's rights, and redraws whenever the classroom changes. Esc closes it.
class LiveClassroomRosterSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInitialShare = 0.6;
    static constexpr double kMinShare = 0.3;
    static constexpr double kMaxShare = 0.9;

    // `page`: the widget the sheet lies over (its parent).
    LiveClassroomRosterSheet(ClassroomProvider& classroom, QWidget* page);

    double share() const { return _share; }
    void setShare(double share);
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    void _place();
    void _retranslate();

    ClassroomProvider& _classroom;
    QPointer<QWidget> _page;
    double _share = kInitialShare;
    QWidget* _handle;
    QLabel* _speakerError;
    QPushButton* _grantAllMic;
    QPushButton* _grantAllCam;
    QPushButton* _revokeAll;
    QLabel* _heading;
    QLabel* _empty;
    QScrollArea* _scroll;
    QWidget* _rows;
    QVBoxLayout* _rowsLayout;
    double _dragStartY = 0;
    double _dragStartShare = 0;
    bool _dragging = false;
};
