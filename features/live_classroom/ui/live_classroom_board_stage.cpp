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
