#pragma once

#include "engine/method_channel.h"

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
