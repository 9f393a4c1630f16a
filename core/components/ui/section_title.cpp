/*
 * Lays out a heading row in which the title takes the spare width and so pushes the optional
 * trailing widget to the far end; setTrailing() fills that place both at construction and later.
 */
#include "core/components/ui/section_title.h"

#include <QHBoxLayout>
#include <QLabel>

SectionTitle::SectionTitle(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , _row(new QHBoxLayout(this))
    , _title(new QLabel(title)) {
    setObjectName(QStringLiteral("sectionTitle"));
    _row->setContentsMargins(0, kVerticalSpacing, 0, kVerticalSpacing);
    _row->setSpacing(8);
    _title->setObjectName(QStringLiteral("sectionTitleText"));
    _title->setProperty("heading", true);
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _row->addWidget(_title, 1);
    setTrailing(trailing);
}

void SectionTitle::setTitle(const QString& title) {
    _title->setText(title);
}

QString SectionTitle::title() const {
    return _title->text();
}

void SectionTitle::setTrailing(QWidget* trailing) {
    if (_trailing == trailing)
        return;
    // The check above keeps the widget being set from being deleted here; deletion also takes the
    // old one out of the row.
    delete _trailing;
    _trailing = trailing;
    if (trailing)
        _row->addWidget(trailing, 0, Qt::AlignVCenter);
}
