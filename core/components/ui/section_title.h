#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// A section heading: the title in bold navy, and at the row's far end an optional trailing element (a "see
// all" button, a count). The title is shown as plain text.
class SectionTitle : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVerticalSpacing = 10;

    explicit SectionTitle(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Replaces the trailing element (the old one is deleted); nullptr removes it.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return _trailing; }

private:
    QHBoxLayout* _row;
    QLabel* _title;
    QWidget* _trailing = nullptr;
};
