#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// A file the user picked: its name (without the folder), its size and its bytes.
struct PickedFile {
    QString name;
    qint64 size = 0;
    QByteArray bytes;
};

// The system file picker, behind an interface so that tests answer on cue. The coroutine finishes when the
// picker closes; the caller must check that it is still alive afterwards.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // One file whose extension is among `extensions` (without the dot, e.g. "pdf"), read whole; none when the
    // user cancels or the file cannot be read.
    virtual QCoro::Task<std::optional<PickedFile>> pickOne(QWidget* parent, QString title, QStringList extensions) = 0;
};

// The desktop's own file dialog.
class WidgetFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickOne(QWidget* parent, QString title, QStringList extensions) override;
};
