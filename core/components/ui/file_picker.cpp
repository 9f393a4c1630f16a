#include "core/components/ui/file_picker.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

QString nameFilter(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return patterns.join(QLatin1Char(' ')).toUpper() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

// Tells once, from the event loop, that a dialog has finished or is gone.
class DialogEnd : public QObject {
    Q_OBJECT

public:
    void tell() {
        if (_told)
            return;
        _told = true;
        QTimer::singleShot(0, this, [this] { Q_EMIT ended(); });
    }

Q_SIGNALS:
    void ended();

private:
    bool _told = false;
};

} // namespace

QCoro::Task<std::optional<PickedFile>> FilePicker::pickOne(QWidget* parent, QString title, QStringList extensions,
                                                           qint64 maxBytes) {
    PickRequest request;
    request.title = std::move(title);
    request.requirements.extensions = std::move(extensions);
    request.requirements.maxBytes = maxBytes;
    const PickResult picked = co_await pick(parent, std::move(request));
    if (picked.files.isEmpty())
        co_return std::nullopt;
    const ChosenFile& chosen = picked.files.first();
    PickedFile file;
    try {
        file.bytes = co_await chosenfile::readAll(chosen, maxBytes);
    } catch (const FileRefusal&) {
        co_return std::nullopt;
    }
    file.name = chosen.name;
    file.size = file.bytes.size();
    co_return file;
}

QCoro::Task<PickResult> WidgetFilePicker::pick(QWidget* parent, PickRequest request) {
    // The choice is read the moment the dialog finishes. The wait also ends when the dialog is destroyed
    // unfinished (its parent closed): an object of our own tells either, from the event loop, since a signal
    // of a dialog being destroyed cannot be awaited.
    auto* dialog = new QFileDialog(parent, request.title, QString(), nameFilter(request.requirements.extensions));
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    // Qt's own dialog is laid out for wider windows than its default: the columns and buttons fit at this size.
    dialog->resize(880, 560);
    const auto ended = std::make_unique<DialogEnd>();
    auto chosenFiles = std::make_shared<QStringList>();
    QObject::connect(dialog, &QDialog::finished, ended.get(), [dialog, chosenFiles, end = ended.get()](int result) {
        if (result == QDialog::Accepted)
            *chosenFiles = dialog->selectedFiles();
        end->tell();
    });
    QObject::connect(dialog, &QObject::destroyed, ended.get(), [end = ended.get()] { end->tell(); });
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    co_await qCoro(ended.get(), &DialogEnd::ended);
    if (guard)
        guard->deleteLater();
    // Nothing chosen is no refusal: the checks run only on what the user accepted.
    co_return co_await chosenfile::inspect(*chosenFiles, std::move(request.requirements));
}

#include "file_picker.moc"
