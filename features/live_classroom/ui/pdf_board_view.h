#pragma once

#include "engine/method_channel.h"

#include <QByteArray>
#include <QWidget>
#include <optional>

class PdfBytesView;
class QLabel;
class QStackedLayout;
class Spinner;

// The PDF stage of a live class. Shows, by precedence: a spinner while a PDF loads; without a document, the
// error text in red or else the placeholder in dim white; otherwise the page of the document (PdfBytesView).
// A document already shown stays shown when a later download fails, since the error shows only without one.
class PdfBoardView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTextMargin = 24;

    explicit PdfBoardView(engine::MethodChannel pdf, QWidget* parent = nullptr);

    void setBytes(const std::optional<QByteArray>& bytes);
    void setPage(int page);
    void setLoading(bool loading);
    void setPlaceholder(const QString& text);
    void setErrorText(const std::optional<QString>& text);

    // The widget on top: the spinner, the text or the page view (created with the first document).
    QWidget* shownWidget() const;
    PdfBytesView* pageView() const { return _pageView; }

Q_SIGNALS:
    // The page count of each document opened.
    void pageCountChanged(int pageCount);

private:
    void _sync();

    engine::MethodChannel _channel;
    std::optional<QByteArray> _bytes;
    int _page = 1;
    bool _loading = false;
    QString _placeholder;
    std::optional<QString> _error;

    QStackedLayout* _stack;
    QWidget* _busy;
    QLabel* _text;
    PdfBytesView* _pageView = nullptr;
};
