#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A scrolling page body holding one column, centred and at most `maxWidth` wide: the shape of the entry
// and form pages. Add the page's pieces to column().
class CenteredColumn : public QScrollArea {
    Q_OBJECT

public:
    explicit CenteredColumn(int maxWidth, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return _column; }

private:
    QVBoxLayout* _column;
};
