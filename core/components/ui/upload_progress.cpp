/*
 * Shows one upload's file name, progress and outcome, driven by its owner. start() opens the
 * sending state, setProgress() moves the bar during it, and finish() or fail() closes it.
 * _retranslate() derives the status text from the state and the bar, so both are set before it is
 * called. Cancelling merely emits cancelRequested(), from the button or Esc, and the state stays
 * as it is until the owner reports an outcome.
 */
#include "core/components/ui/upload_progress.h"

#include "core/utils/bidi_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// QProgressBar counts in int: bytes are shown in thousandths of the total.
constexpr int kBarSteps = 1000;

} // namespace

UploadProgress::UploadProgress(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("uploadProgress"));
    setProperty("card", true);
    setFocusPolicy(Qt::StrongFocus);

    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("uploadFileName"));
    _name->setTextFormat(Qt::PlainText);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("uploadStatus"));
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(true);
    _status->setProperty("muted", true);
    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("uploadBar"));
    _bar->setTextVisible(false);
    _bar->setRange(0, kBarSteps);
    _bar->setValue(0);
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("uploadCancelButton"));
    _cancel->setProperty("flat", true);
    _cancel->setProperty("compact", true);
    _cancel->setEnabled(false);
    connect(_cancel, &QPushButton::clicked, this, &UploadProgress::_requestCancel);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    text->addWidget(_name);
    text->addWidget(_bar);
    text->addWidget(_status);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addLayout(text, 1);
    row->addWidget(_cancel, 0, Qt::AlignVCenter);
    _retranslate();
}

void UploadProgress::start(const QString& fileName) {
    _state = State::sending;
    _fileName = fileName;
    _name->setText(fileName);
    // An empty range is QProgressBar's busy indicator, used until a total is known; _retranslate()
    // reads it as such.
    _bar->setRange(0, 0);
    _bar->setValue(0);
    _status->setProperty("error", false);
    _status->setProperty("muted", true);
    _cancel->setEnabled(true);
    _cancel->show();
    _retranslate();
}

void UploadProgress::setProgress(qint64 sent, qint64 total) {
    // Reports that arrive after finish() or fail() must not move the bar back.
    if (_state != State::sending)
        return;
    if (total <= 0) {
        _bar->setRange(0, 0);
        return;
    }
    // Keeps the value within the bar's range even if more is reported sent than the total.
    const qint64 clamped = std::clamp<qint64>(sent, 0, total);
    _bar->setRange(0, kBarSteps);
    // Multiplied before dividing, in 64 bits: 3 of 8 bytes give 375, where dividing first would
    // give 0.
    _bar->setValue(int(clamped * kBarSteps / total));
    _retranslate();
}

void UploadProgress::finish() {
    _state = State::finished;
    _bar->setRange(0, kBarSteps);
    _bar->setValue(kBarSteps);
    _cancel->setEnabled(false);
    _cancel->hide();
    _retranslate();
}

void UploadProgress::fail(const QString& message) {
    _state = State::failed;
    _bar->setRange(0, kBarSteps);
    _bar->setValue(0);
    _status->setProperty("muted", false);
    _status->setProperty("error", true);
    // Set here because _retranslate() leaves a failure's text alone; it still applies the colours
    // of the properties changed above.
    _status->setText(message);
    _cancel->setEnabled(false);
    _cancel->hide();
    _retranslate();
}

void UploadProgress::_requestCancel() {
    if (_state == State::sending)
        Q_EMIT cancelRequested();
}

void UploadProgress::keyPressEvent(QKeyEvent* event) {
    // The cancel button and the frame pass Esc up to here.
    if (event->key() == Qt::Key_Escape && _state == State::sending) {
        // Esc is taken only while sending; otherwise it goes on to the base class, so that a
        // parent may use it.
        _requestCancel();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void UploadProgress::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QFrame::changeEvent(event);
}

void UploadProgress::_retranslate() {
    _cancel->setText(tr("إلغاء"));
    _cancel->setAccessibleName(tr("إلغاء الرفع"));
    _bar->setAccessibleName(tr("تقدّم الرفع"));
    // Isolated so that a left-to-right file name does not reorder the Arabic words around it.
    setAccessibleName(tr("رفع الملف %1").arg(isolate(_fileName)));
    switch (_state) {
    case State::idle:
        _status->clear();
        break;
    case State::sending:
        // Thousandths become whole percent, rounded down: 375 shows as 37.
        _status->setText(_bar->maximum() == 0 ? tr("جارٍ الرفع…") : tr("جارٍ الرفع… %1٪").arg(_bar->value() / 10));
        break;
    case State::finished:
        _status->setText(tr("تم الرفع"));
        break;
    case State::failed:
        break; // the caller's message stays
    }
    // Properties changed: the stylesheet's colours follow them.
    _status->style()->unpolish(_status);
    _status->style()->polish(_status);
}
