#include "core/components/ui/file_picker.h"

#include "core/utils/logging.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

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

} // namespace

QCoro::Task<std::optional<PickedFile>> WidgetFilePicker::pickOne(QWidget* parent, QString title,
                                                                 QStringList extensions) {
    // Non-blocking: the dialog opens and the coroutine waits for it to close.
    auto* dialog = new QFileDialog(parent, title, QString(), nameFilter(extensions));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = guard->selectedFiles();
    co_return chosen.isEmpty() ? std::nullopt : readPicked(chosen.first());
}
