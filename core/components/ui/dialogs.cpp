/*
 * Builds modal dialogs for a choice and for a question, and turns their closing into an awaited
 * answer. A builder lays the whole dialog out first; the coroutine then attaches
 * dialogframe::Closed, opens the dialog and waits. The result code alone carries the answer back:
 * QDialog's own codes for a question, shifted option codes for a choice. A dialog destroyed
 * unanswered gives no code, which ends as no choice or as false.
 */
#include "core/components/ui/dialogs.h"

#include "core/components/ui/dialog_frame.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Result codes above QDialog's own two: option i closes the dialog with kFirstOption + i.
constexpr int kFirstOption = 2;

QDialog* makeDialog(QWidget* parent, const QString& title) {
    auto* dialog = dialogframe::make(parent, title, QStringLiteral("dialog"));
    dialog->setMinimumWidth(320);
    return dialog;
}

// Plain-text labels align to the side their own text starts from; in a dialog they follow the dialog's
// direction instead, so that an Arabic name in an English list still starts at the left.
Qt::Alignment startOf(const QWidget* dialog) {
    // AlignAbsolute stops Qt from mirroring left and right a second time by the label's own
    // direction.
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
        // The button has no text of its own, only a label inside it, so assistive tools need the
        // name set here.
        option->setAccessibleName(options[i]);
        option->setProperty("current", i == checkedIndex);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(24, 0, 24, 0);
        auto* name = makeLabel(options[i], QStringLiteral("dialogOptionText"), dialog);
        name->setWordWrap(false);
        // The label covers the button; clicks have to pass through it to reach the option.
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
        // A push button takes its size hint from its own text and icon, not from the layout inside
        // it, so the row height is set by hand.
        option->setMinimumHeight(48);
        // The shift keeps options clear of Rejected (0) and Accepted (1): option 2 closes with 4,
        // and choose() gives back 4 - 2 = 2.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(kFirstOption + i); });
        layout->addWidget(option);
        // The first option is the fallback for the focus. With checkedIndex 2, option 0 is taken
        // here and option 2 replaces it above when its turn comes; an empty list leaves nothing to
        // focus.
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
    QVBoxLayout* layout = dialogframe::column(dialog);
    layout->addWidget(makeLabel(title, QStringLiteral("dialogTitle"), dialog));
    layout->addWidget(makeLabel(text, QStringLiteral("dialogText"), dialog));
    dialogframe::addAnswers(dialog, layout, {cancelLabel, QStringLiteral("dialogCancel")},
                            {confirmLabel, QStringLiteral("dialogConfirm")});
    // Found by the name given to addAnswers just above and used unchecked, so the two strings must
    // change together.
    dialog->findChild<QPushButton*>(QStringLiteral("dialogConfirm"))->setFocus();
    return dialog;
}

} // namespace

WidgetDialogs::WidgetDialogs(QWidget* defaultParent)
    : _defaultParent(defaultParent) {}

QWidget* WidgetDialogs::_parentOr(QWidget* parent) const {
    // The QPointer turns null once the default parent is destroyed; the dialog then opens without
    // a parent.
    return parent ? parent : _defaultParent.data();
}

QCoro::Task<std::optional<int>> WidgetDialogs::choose(QWidget* parent, QString title, QStringList options,
                                                      int checkedIndex) {
    QPointer<QDialog> dialog = buildChoice(_parentOr(parent), title, options, checkedIndex);
    dialogframe::Closed closed(dialog);
    dialog->open();
    const auto code = co_await closed;
    // Besides a missing code, this catches Rejected (0), which Esc gives: neither names an option.
    if (!code || *code < kFirstOption)
        co_return std::nullopt;
    co_return *code - kFirstOption;
}

QCoro::Task<bool> WidgetDialogs::confirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                                         QString confirmLabel) {
    QPointer<QDialog> dialog = buildQuestion(_parentOr(parent), title, text, cancelLabel, confirmLabel);
    dialogframe::Closed closed(dialog);
    dialog->open();
    const auto code = co_await closed;
    // An empty optional never equals a value, so a dialog destroyed unanswered counts as not
    // confirmed.
    co_return code == QDialog::Accepted;
}
