/*
 * Shows the class's document in a PdfBoardView, or a line of text when no PDF channel was given.
 * The constructor makes that choice for good: one of `_board` and `_message` is set, the other
 * stays null, and the other methods branch on `_board`. State goes down through setContent(), and
 * the board's page count comes back up as the stage's own signal.
 */
#include "features/live_classroom/ui/live_classroom_board_stage.h"

#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/plain_text.h"
#include "features/live_classroom/ui/pdf_board_view.h"

#include <QLabel>
#include <QVBoxLayout>

ClassroomPdfStage::ClassroomPdfStage(std::optional<engine::MethodChannel> pdf, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("classroomPdfStage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (pdf) {
        _board = new PdfBoardView(std::move(*pdf));
        connect(_board, &PdfBoardView::pageCountChanged, this, &ClassroomPdfStage::pageCountChanged);
        layout->addWidget(_board);
    } else {
        _message = plainLabel();
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        QPalette palette = _message->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 178));
        _message->setPalette(palette);
        layout->addWidget(_message);
    }
}

void ClassroomPdfStage::setContent(const std::optional<QByteArray>& bytes, int page, bool loading,
                                   const QString& placeholder, const std::optional<QString>& error) {
    if (!_board) {
        // The error wins over the placeholder here; bytes, page and loading have no effect without
        // a board.
        setPlainText(_message, error.value_or(placeholder));
        return;
    }
    _board->setPlaceholder(placeholder);
    _board->setErrorText(error);
    _board->setPage(page);
    _board->setBytes(bytes);
    _board->setLoading(loading);
    // pageView() may be null, so the name is given on each call that finds a view.
    if (PdfBytesView* view = _board->pageView())
        view->setObjectName(QStringLiteral("pdfStageView"));
}

// Read from the widget the board has on show, not from the last setContent(). The spinner is
// recognised by its object name, which has to match the one PdfBoardView gives it; anything else,
// no widget included, counts as a message.
QString ClassroomPdfStage::showing() const {
    if (!_board)
        return QStringLiteral("message");
    const QWidget* shown = _board->shownWidget();
    if (shown && shown == _board->pageView())
        return QStringLiteral("document");
    if (shown && shown->objectName() == QLatin1String("pdfBoardBusy"))
        return QStringLiteral("loading");
    return QStringLiteral("message");
}
