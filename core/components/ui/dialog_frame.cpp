/*
 * Supplies the common parts of modal questions: the dialog, its column, the two answer buttons and
 * an object that reports the closing to a coroutine. The buttons lead to QDialog's finished
 * signal, which Closed records before resuming the waiter.
 */
#include "core/components/ui/dialog_frame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogframe {

QDialog* make(QWidget* parent, const QString& title, const QString& objectName) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(parent ? parent->layoutDirection() : QGuiApplication::layoutDirection());
    return dialog;
}

QVBoxLayout* column(QDialog* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    return layout;
}

void addAnswers(QDialog* dialog, QBoxLayout* layout, const Answer& cancel, const Answer& confirm) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(cancel.label);
    cancelButton->setObjectName(cancel.objectName);
    cancelButton->setFlat(true);
    auto* confirmButton = new QPushButton(confirm.label);
    confirmButton->setObjectName(confirm.objectName);
    confirmButton->setFlat(true);
    // Makes Enter press this button.
    confirmButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    layout->addLayout(buttons);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirmButton, &QPushButton::clicked, dialog, &QDialog::accept);
}

// The state is shared with the connections, so they stay valid even if this object goes first.
Closed::Closed(QDialog* dialog)
    : _state(std::make_shared<State>()) {
    auto state = _state;
    QObject::connect(dialog, &QDialog::finished, dialog, [state, dialog](int code) {
        dialog->deleteLater();
        _finish(state, code);
    });
    // Covers a dialog destroyed unanswered, for example with its parent; the code is then empty,
    // which differs from a rejection.
    QObject::connect(dialog, &QObject::destroyed, [state] { _finish(state, std::nullopt); });
}

void Closed::_finish(const std::shared_ptr<State>& state, std::optional<int> code) {
    // A normal close arrives twice, first from finished and then from destroyed; the first result
    // stands.
    if (state->done)
        return;
    state->done = true;
    state->code = code;
    // Resuming from the event loop keeps the coroutine from running inside the dialog's signal or
    // destructor.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state] {
            if (auto waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

} // namespace dialogframe
