#pragma once

#include "engine/method_channel.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <optional>

class PdfBoardView;
class QLabel;

// The classroom page's PDF stage: the shared PdfBoardView (spinner while loading; without a document the error
// in red or the placeholder; else the page), fed from the class's state. Without a PDF renderer (`pdf` none) a
// document cannot be shown and the placeholder stays.
class ClassroomPdfStage : public QWidget {
    Q_OBJECT

public:
    explicit ClassroomPdfStage(std::optional<engine::MethodChannel> pdf, QWidget* parent = nullptr);

    void setContent(const std::optional<QByteArray>& bytes, int page, bool loading, const QString& placeholder,
                    const std::optional<QString>& error);
    // What is on show: "loading", "message" or "document".
    QString showing() const;

Q_SIGNALS:
    void pageCountChanged(int pageCount);

private:
    PdfBoardView* _board = nullptr;
    QLabel* _message = nullptr; // without a renderer
};
