#pragma once

#include "core/components/chosen_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// A file the user picked, read whole: its name (without the folder), its size and its bytes.
struct PickedFile {
    QString name;
    qint64 size = 0;
    QByteArray bytes;
};

// What the caller asks the picker for: the dialog's title, what files it accepts, and whether several may be
// chosen at once.
struct PickRequest {
    QString title;
    FileRequirements requirements;
    bool multiple = false;
};

// The system file picker, behind an interface so that tests answer on cue. A pick checks every chosen file
// before anything is read (see chosenfile::inspect) and tells a cancel from a refusal:
//
//     const PickResult picked = co_await picker.pick(this, {tr("…"), {{"pdf"}, {"application/pdf"}, kMax}});
//     if (!self) co_return;                       // the page went while the dialog was open
//     if (picked.refusal) showError(picked.refusal->message());
//     else if (!picked.cancelled()) upload(picked.files.first());   // stream from the path, or readAll()
//
// The coroutine finishes when the picker closes; the caller must check that it is still alive afterwards.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    virtual QCoro::Task<PickResult> pick(QWidget* parent, PickRequest request) = 0;

    // One file with one of `extensions` (without the dot, e.g. "pdf") and at most `maxBytes`, read whole; none
    // when the user cancels or the file is refused (logged by reason). For callers that need no reason.
    QCoro::Task<std::optional<PickedFile>> pickOne(QWidget* parent, QString title, QStringList extensions,
                                                   qint64 maxBytes = FileRequirements::kDefaultMaxBytes);
};

// The desktop's own file dialog.
class WidgetFilePicker : public FilePicker {
public:
    QCoro::Task<PickResult> pick(QWidget* parent, PickRequest request) override;
};
