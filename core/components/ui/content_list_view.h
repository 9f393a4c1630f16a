#pragma once

#include <QListView>

// A list inside a scrolling page: as tall as its rows, with no scrolling of its own, drawn by its delegate.
// Every row of such a list is inside the view, so a plain view would keep fetching further pages on its own
// until the model ran out; this one shows the rows the model has and leaves further pages to the page (a
// "more" button calling the model's fetchMore).
class ContentListView : public QListView {
    Q_OBJECT

public:
    explicit ContentListView(QWidget* parent = nullptr);

    // The model shown; the view never asks it for more rows itself.
    void setModel(QAbstractItemModel* model) override;
    QAbstractItemModel* sourceModel() const { return _source; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QAbstractItemModel* _source = nullptr;
};
