#pragma once

#include "core/components/ui/file_picker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>

// A file picker that answers on cue, as if the user had chosen in the dialog: queue the next choice (paths, or a
// file made from bytes, or a cancel), then read what was asked. The chosen paths go through the same checks as
// the desktop's picker, so a queued folder, pipe or oversized file is refused as it would be there. Without a
// queued answer the picker is cancelled. Header-only; link the test with `ui`.
class FakeFilePicker : public FilePicker {
public:
    QList<PickRequest> asked;

    // The user chooses these paths (none: cancels).
    void setNextPaths(QStringList paths) { _answers.push_back(std::move(paths)); }
    // The user chooses a file with this name and these bytes (written to a folder the picker owns), or cancels.
    void setNextFile(std::optional<PickedFile> file) {
        if (!file) {
            setNextPaths({});
            return;
        }
        const QString path = _folder.filePath(QString::number(++_written) + QLatin1Char('/') + file->name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(file->bytes);
        setNextPaths({path});
    }

    QCoro::Task<PickResult> pick(QWidget*, PickRequest request) override {
        asked.append(request);
        QStringList paths;
        if (!_answers.empty()) {
            paths = std::move(_answers.front());
            _answers.pop_front();
        }
        co_return co_await chosenfile::inspect(std::move(paths), std::move(request.requirements));
    }

private:
    std::deque<QStringList> _answers;
    QTemporaryDir _folder;
    int _written = 0;
};
