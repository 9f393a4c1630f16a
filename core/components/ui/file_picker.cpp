#include "core/components/ui/file_picker.h"

#include "core/utils/logging.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

std::optional<PickedFile> readPicked(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (!path.isEmpty())
            qCWarning(lcRouter) << "the picked file could not be read";
        return std::nullopt;
    }
    PickedFile picked;
    picked.name = QFileInfo(path).fileName();
    picked.bytes = file.readAll();
    picked.size = picked.bytes.size();
    return picked;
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

QCoro::Task<std::optional<PickedFile>> WidgetFilePicker::pickOne(QWidget* parent, QString title,
                                                                 QStringList extensions) {
    // The choice is read the moment the dialog finishes. The wait also ends when the dialog is destroyed
    // unfinished (its parent closed): an object of our own tells either, from the event loop, since a signal
    // of a dialog being destroyed cannot be awaited.
    auto* dialog = new QFileDialog(parent, title, QString(), nameFilter(extensions));
    dialog->setFileMode(QFileDialog::ExistingFile);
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
    const QStringList chosen = *chosenFiles;
    co_return chosen.isEmpty() ? std::nullopt : readPicked(chosen.first());
}

#include "file_picker.moc"
