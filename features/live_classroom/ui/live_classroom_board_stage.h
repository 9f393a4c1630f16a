#pragma once

#include "engine/method_channel.h"
#include "features/live_classroom/models/board_stroke.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedLayout;
class PdfBytesView;
class Spinner;

// The classroom page's whiteboard: the class's strokes on a white 4:3 surface, and the teacher's pen when
// drawing is allowed. Each finished stroke is handed out whole; coordinates are fractions of the surface.
class ClassroomWhiteboard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kAspect = 4.0 / 3.0;

    explicit ClassroomWhiteboard(QWidget* parent = nullptr);

    void setStrokes(const QList<BoardStroke>& strokes);
    void setDrawingAllowed(bool allowed);
    void setPen(const QString& hexColor, double width, bool erase);
    // The white surface inside the widget: the largest 4:3 rectangle, centred.
    QRect surfaceRect() const;
    int strokeCount() const { return static_cast<int>(_strokes.size()); }

Q_SIGNALS:
    void strokeFinished(const BoardStroke& stroke);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _add(QPointF position);
    void _finish();

    QList<BoardStroke> _strokes;
    QList<double> _inProgress;
    bool _drawing = false;
    bool _allowed = false;
    QString _hexColor = QStringLiteral("#000000");
    double _width = 4;
    bool _erase = false;
    int _counter = 0;
};

// The classroom page's PDF stage: a spinner while loading; without a document the error (in red) or the
// placeholder; else the page of the document. Tells the page how many pages the document has.
class ClassroomPdfStage : public QWidget {
    Q_OBJECT

public:
    // Without a PDF renderer (`pdf` none) a document cannot be shown; the placeholder stays.
    explicit ClassroomPdfStage(std::optional<engine::MethodChannel> pdf, QWidget* parent = nullptr);

    void setContent(const std::optional<QByteArray>& bytes, int page, bool loading, const QString& placeholder,
                    const std::optional<QString>& error);
    // What is on show: "loading", "message" or "document".
    QString showing() const;
    QString messageText() const;

Q_SIGNALS:
    void pageCountChanged(int pageCount);

private:
    QStackedLayout* _stack;
    Spinner* _spinner;
    QLabel* _message;
    PdfBytesView* _view = nullptr;
};
