#include "core/components/ui/dialogs.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

namespace {

// Result codes above QDialog's own two: option i closes the dialog with kFirstOption + i.
constexpr int kFirstOption = 2;

// Awaits the closing of a dialog: its result code, or none when it was destroyed unanswered (its parent
// went away). The waiting coroutine resumes from the event loop, never inside the dialog's own call
// stack, so whatever the caller does next (even deleting the dialog's parent) is safe. The dialog is
// deleted once it has closed.
class DialogClosed {
public:
    explicit DialogClosed(QDialog* dialog)
        : _state(std::make_shared<State>()) {
        auto state = _state;
        QObject::connect(dialog, &QDialog::finished, dialog, [state, dialog](int code) {
            dialog->deleteLater();
            finish(state, code);
        });
        QObject::connect(dialog, &QObject::destroyed, [state] { finish(state, std::nullopt); });
    }

    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    std::optional<int> await_resume() const { return _state->code; }

private:
    struct State {
        bool done = false;
        std::optional<int> code;
        std::coroutine_handle<> waiter;
    };

    static void finish(const std::shared_ptr<State>& state, std::optional<int> code) {
        if (state->done)
            return;
        state->done = true;
        state->code = code;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (auto waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};

QDialog* makeDialog(QWidget* parent, const QString& title) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setWindowTitle(title);
    // A dialog is a window of its own and would take the application's direction, not its page's.
    dialog->setLayoutDirection(parent ? parent->layoutDirection() : QGuiApplication::layoutDirection());
    dialog->setMinimumWidth(320);
    return dialog;
}

// Plain-text labels align to the side their own text starts from; in a dialog they follow the dialog's
// direction instead, so that an Arabic name in an English list still starts at the left.
Qt::Alignment startOf(const QWidget* dialog) {
    return (dialog->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
}

QLabel* makeLabel(const QString& text, const QString& name, const QWidget* dialog) {
    // Options and questions may hold names from outside.
    auto* label = plainLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(startOf(dialog));
    return label;
}

QDialog* buildChoice(QWidget* parent, const QString& title, const QStringList& options, int checkedIndex) {
    auto* dialog = makeDialog(parent, title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 20, 0, 12);
    layout->setSpacing(0);
    auto* heading = makeLabel(title, QStringLiteral("dialogTitle"), dialog);
    heading->setContentsMargins(24, 0, 24, 12);
    layout->addWidget(heading);

    QPushButton* focused = nullptr;
    for (int i = 0; i < options.size(); ++i) {
        auto* option = new QPushButton(dialog);
        option->setObjectName(QStringLiteral("dialogOption%1").arg(i));
        option->setProperty("option", true);
        option->setAccessibleName(options[i]);
        option->setProperty("current", i == checkedIndex);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(24, 0, 24, 0);
        auto* name = makeLabel(options[i], QStringLiteral("dialogOptionText"), dialog);
        name->setWordWrap(false);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name, 1);
        if (i == checkedIndex) {
            auto* check = new QLabel(QStringLiteral("check"));
            check->setObjectName(QStringLiteral("dialogOptionCheck"));
            check->setFont(materialicons::font(22));
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            check->setProperty("accentIcon", true);
            row->addWidget(check);
            focused = option;
        }
        option->setMinimumHeight(48);
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(kFirstOption + i); });
        layout->addWidget(option);
        if (!focused && i == 0)
            focused = option;
    }
    if (focused)
        focused->setFocus();
    return dialog;
}

QDialog* buildQuestion(QWidget* parent, const QString& title, const QString& text, const QString& cancelLabel,
                       const QString& confirmLabel) {
    auto* dialog = makeDialog(parent, title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(makeLabel(title, QStringLiteral("dialogTitle"), dialog));
    layout->addWidget(makeLabel(text, QStringLiteral("dialogText"), dialog));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(cancelLabel);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setFlat(true);
    auto* confirm = new QPushButton(confirmLabel);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    confirm->setFlat(true);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    confirm->setFocus();
    return dialog;
}

} // namespace

WidgetDialogs::WidgetDialogs(QWidget* defaultParent)
    : _defaultParent(defaultParent) {}

QWidget* WidgetDialogs::_parentOr(QWidget* parent) const {
    return parent ? parent : _defaultParent.data();
}

QCoro::Task<std::optional<int>> WidgetDialogs::choose(QWidget* parent, QString title, QStringList options,
                                                      int checkedIndex) {
    QPointer<QDialog> dialog = buildChoice(_parentOr(parent), title, options, checkedIndex);
    DialogClosed closed(dialog);
    dialog->open();
    const auto code = co_await closed;
    if (!code || *code < kFirstOption)
        co_return std::nullopt;
    co_return *code - kFirstOption;
}

QCoro::Task<bool> WidgetDialogs::confirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                                         QString confirmLabel) {
    QPointer<QDialog> dialog = buildQuestion(_parentOr(parent), title, text, cancelLabel, confirmLabel);
    DialogClosed closed(dialog);
    dialog->open();
    const auto code = co_await closed;
    co_return code == QDialog::Accepted;
}
