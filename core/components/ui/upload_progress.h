#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

// One file on its way to the server: its name, a bar of the bytes sent of the total (a busy bar while the
// total is not known) and a cancel button; Esc cancels too while the focus is inside it. It only shows what it
// is told and asks for cancelling: the uploader owns the transfer.
//
//     auto* progress = new UploadProgress(page);
//     progress->start(file.name);
//     connect(progress, &UploadProgress::cancelRequested, page, [&upload] { upload.cancel(); });
//     … on each progress report:  progress->setProgress(sent, total);
//     … at the end:               progress->finish();  or  progress->fail(error.message());
//
// Drawn by the application stylesheet (a card, a flat button, the error colour for a failure); right to left
// like the rest of the window.
class UploadProgress : public QFrame {
    Q_OBJECT

public:
    enum class State { idle, sending, finished, failed };

    explicit UploadProgress(QWidget* parent = nullptr);

    // A new upload of `fileName` (shown as plain text): an empty busy bar, the cancel button enabled.
    void start(const QString& fileName);
    // `sent` of `total` bytes; a total of 0 or less is not known (busy bar). Ignored unless sending.
    void setProgress(qint64 sent, qint64 total);
    // The server has the whole file: a full bar, nothing left to cancel.
    void finish();
    // The upload ended without success (cancelled included): `message` in the error colour, nothing to cancel.
    void fail(const QString& message);

    State state() const { return _state; }
    QString fileName() const { return _fileName; }

Q_SIGNALS:
    // The user asked to stop the upload (the button, or Esc); emitted only while sending.
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _requestCancel();
    void _retranslate();

    State _state = State::idle;
    QString _fileName;
    QLabel* _name = nullptr;
    QLabel* _status = nullptr;
    QProgressBar* _bar = nullptr;
    QPushButton* _cancel = nullptr;
};
