/*
 * Decides what the PDF stage shows by keeping its inputs as plain fields and deriving the top
 * widget from them. Each setter only stores its value and calls _sync, which chooses again among
 * the stacked widgets. A caller changing both page and document should set the page first, or the
 * new document is handed over with the old page number.
 */
#include "features/live_classroom/ui/pdf_board_view.h"

#include "core/components/ui/pdf_bytes_view.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/spinner.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The stage's fixed colours: a red accent for errors, white at 70 % for the placeholder (on the dark stage).
const QColor kErrorColour(0xFF, 0x52, 0x52);
// Alpha 179 is 70 % of 255 (178.5) rounded up.
const QColor kPlaceholderColour(255, 255, 255, 179);

} // namespace

PdfBoardView::PdfBoardView(engine::MethodChannel pdf, QWidget* parent)
    : QWidget(parent)
    , _channel(std::move(pdf))
    , _stack(new QStackedLayout(this))
    , _busy(new QWidget)
    , _text(plainLabel()) {
    setObjectName(QStringLiteral("pdfBoardView"));
    _busy->setObjectName(QStringLiteral("pdfBoardBusy"));
    auto* busyLayout = new QVBoxLayout(_busy);
    auto* spinner = new Spinner(36);
    spinner->setObjectName(QStringLiteral("pdfBoardSpinner"));
    spinner->setColor(Qt::white);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _text->setObjectName(QStringLiteral("pdfBoardText"));
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setMargin(kTextMargin);
    // The stack is this widget's layout, so adding the two parentless widgets also gives them
    // their owner.
    _stack->addWidget(_busy);
    _stack->addWidget(_text);
    _sync();
}

void PdfBoardView::setBytes(const std::optional<QByteArray>& bytes) {
    _bytes = bytes;
    _sync();
}

void PdfBoardView::setPage(int page) {
    _page = page;
    _sync();
}

void PdfBoardView::setLoading(bool loading) {
    _loading = loading;
    _sync();
}

void PdfBoardView::setPlaceholder(const QString& text) {
    _placeholder = text;
    _sync();
}

void PdfBoardView::setErrorText(const std::optional<QString>& text) {
    _error = text;
    _sync();
}

QWidget* PdfBoardView::shownWidget() const {
    return _stack->currentWidget();
}

void PdfBoardView::_sync() {
    // Returning here leaves the page view untouched: a page or document set while loading reaches
    // it only in the first sync after loading ends.
    if (_loading) {
        _stack->setCurrentWidget(_busy);
        return;
    }
    // Only an absent value counts as no document; an engaged but empty byte array goes on to the
    // page view.
    if (!_bytes) {
        setPlainText(_text, _error ? *_error : _placeholder);
        QPalette palette = _text->palette();
        palette.setColor(QPalette::WindowText, _error ? kErrorColour : kPlaceholderColour);
        _text->setPalette(palette);
        _stack->setCurrentWidget(_text);
        return;
    }
    // Made once and reused for later documents. The signal is connected before any bytes are
    // handed over, so the first document's page count is forwarded too.
    if (!_pageView) {
        _pageView = new PdfBytesView(_channel);
        _pageView->setObjectName(QStringLiteral("pdfBoardPage"));
        connect(_pageView, &PdfBytesView::pageCountChanged, this, &PdfBoardView::pageCountChanged);
        _stack->addWidget(_pageView);
    }
    // The page first, so that a new document opens at it rather than rendering the old page once more.
    _pageView->setPage(_page);
    _pageView->setBytes(*_bytes);
    _stack->setCurrentWidget(_pageView);
}
