#include "features/live_classroom/ui/live_classroom_board_stage.h"

#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/spinner.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

void drawStroke(QPainter& painter, const QList<double>& points, const QColor& colour, double width, QSizeF size) {
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0] * size.width(), points[1] * size.height());
    if (points.size() < 4)
        path.lineTo(points[0] * size.width() + 0.01, points[1] * size.height());
    for (qsizetype i = 2; i + 1 < points.size(); i += 2)
        path.lineTo(points[i] * size.width(), points[i + 1] * size.height());
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

const QColor kErase = Qt::white;

} // namespace

ClassroomWhiteboard::ClassroomWhiteboard(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("classroomWhiteboard"));
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ClassroomWhiteboard::setStrokes(const QList<BoardStroke>& strokes) {
    _strokes = strokes;
    update();
}

void ClassroomWhiteboard::setDrawingAllowed(bool allowed) {
    _allowed = allowed;
    setCursor(allowed ? Qt::CrossCursor : Qt::ArrowCursor);
    if (!allowed && _drawing) {
        _drawing = false;
        _inProgress.clear();
        update();
    }
}

void ClassroomWhiteboard::setPen(const QString& hexColor, double width, bool erase) {
    _hexColor = hexColor;
    _width = width;
    _erase = erase;
}

QRect ClassroomWhiteboard::surfaceRect() const {
    const QRect area = rect();
    int w = area.width();
    int h = qRound(w / kAspect);
    if (h > area.height()) {
        h = area.height();
        w = qRound(h * kAspect);
    }
    return QRect(area.center().x() - w / 2 + 1, area.center().y() - h / 2 + 1, w, h);
}

void ClassroomWhiteboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect surface = surfaceRect();
    QPainterPath clip;
    clip.addRoundedRect(surface, 12, 12);
    painter.setClipPath(clip);
    painter.fillRect(surface, Qt::white);
    painter.translate(surface.topLeft());
    const QSizeF size = surface.size();
    for (const BoardStroke& stroke : _strokes)
        drawStroke(painter, stroke.points, stroke.erase ? kErase : stroke.color(),
                   stroke.erase ? stroke.width * 3 : stroke.width, size);
    if (!_inProgress.isEmpty()) {
        BoardStroke pen;
        pen.hexColor = _hexColor;
        drawStroke(painter, _inProgress, _erase ? kErase : pen.color(), _erase ? _width * 3 : _width, size);
    }
}

void ClassroomWhiteboard::mousePressEvent(QMouseEvent* event) {
    if (!_allowed || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _drawing = true;
    _add(event->position());
}

void ClassroomWhiteboard::mouseMoveEvent(QMouseEvent* event) {
    if (_drawing)
        _add(event->position());
}

void ClassroomWhiteboard::mouseReleaseEvent(QMouseEvent* event) {
    if (!_drawing || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    _drawing = false;
    _finish();
}

void ClassroomWhiteboard::_add(QPointF position) {
    const QRect surface = surfaceRect();
    if (surface.width() <= 0 || surface.height() <= 0)
        return;
    _inProgress.append(std::clamp((position.x() - surface.left()) / surface.width(), 0.0, 1.0));
    _inProgress.append(std::clamp((position.y() - surface.top()) / surface.height(), 0.0, 1.0));
    update();
}

void ClassroomWhiteboard::_finish() {
    if (!_inProgress.isEmpty()) {
        BoardStroke stroke;
        stroke.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + QLatin1Char('-') +
                    QString::number(_counter++);
        stroke.hexColor = _hexColor;
        stroke.width = _width;
        stroke.erase = _erase;
        stroke.points = _inProgress;
        if (stroke.points.size() == 2)
            stroke.points.append({stroke.points[0], stroke.points[1]});
        Q_EMIT strokeFinished(stroke);
    }
    _inProgress.clear();
    update();
}

ClassroomPdfStage::ClassroomPdfStage(std::optional<engine::MethodChannel> pdf, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("classroomPdfStage"));
    _stack = new QStackedLayout(this);
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    _spinner = new Spinner(36);
    _spinner->setObjectName(QStringLiteral("pdfStageSpinner"));
    _spinner->setColor(Qt::white);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _stack->addWidget(spinnerBox);
    _message = plainLabel(QString());
    _message->setObjectName(QStringLiteral("pdfStageMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setContentsMargins(24, 24, 24, 24);
    _stack->addWidget(_message);
    if (pdf) {
        _view = new PdfBytesView(std::move(*pdf));
        _view->setObjectName(QStringLiteral("pdfStageView"));
        connect(_view, &PdfBytesView::pageCountChanged, this, &ClassroomPdfStage::pageCountChanged);
        _stack->addWidget(_view);
    }
}

void ClassroomPdfStage::setContent(const std::optional<QByteArray>& bytes, int page, bool loading,
                                   const QString& placeholder, const std::optional<QString>& error) {
    if (loading) {
        _stack->setCurrentIndex(0);
        return;
    }
    if (!bytes || !_view) {
        QPalette palette = _message->palette();
        palette.setColor(QPalette::WindowText, error ? QColor(0xFF, 0x8A, 0x80) : QColor(255, 255, 255, 178));
        _message->setPalette(palette);
        setPlainText(_message, error ? *error : placeholder);
        _stack->setCurrentIndex(1);
        return;
    }
    _view->setBytes(*bytes);
    _view->setPage(page);
    _stack->setCurrentWidget(_view);
}

QString ClassroomPdfStage::showing() const {
    switch (_stack->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("message");
    default:
        return QStringLiteral("document");
    }
}

QString ClassroomPdfStage::messageText() const {
    return _message->text();
}
