#pragma once

#include "features/live_classroom/models/board_stroke.h"

#include <QList>
#include <QWidget>

class ColourSwatch;
class QLabel;
class QPushButton;
class QSlider;
class QStackedLayout;
class QToolButton;

// The teacher's tools under the stage, by the board mode: for the PDF the upload button and the page turner,
// for the whiteboard the pen's colours, eraser, width and the clear button, for the camera nothing. It keeps the
// pen; the page asks it what to draw with.
class LiveClassroomToolBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinPenWidth = 2;
    static constexpr int kMaxPenWidth = 16;
    static const QStringList& penColours();

    explicit LiveClassroomToolBar(QWidget* parent = nullptr);

    void setMode(BoardMode mode);
    // The PDF tools: upload busy while loading; page buttons follow the shown document.
    void setPdfState(bool loading, bool pdfShown, int page, int pageCount);

    QString penColour() const { return _penColour; }
    int penWidth() const { return _penWidth; }
    bool eraser() const { return _eraser; }

Q_SIGNALS:
    void uploadRequested();
    void pageRequested(int page);
    void clearRequested();
    void penChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    void _syncPen();

    QStackedLayout* _stack;
    QPushButton* _upload;
    QToolButton* _previous;
    QLabel* _counter;
    QToolButton* _next;
    QList<ColourSwatch*> _swatches;
    QToolButton* _eraserButton;
    QSlider* _width;
    QToolButton* _clear;
    QString _penColour = QStringLiteral("#000000");
    int _penWidth = 4;
    bool _eraser = false;
    int _page = 1;
};
