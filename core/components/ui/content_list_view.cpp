/*
 * Shows a model's rows at their full height, so that the surrounding page does the scrolling.
 * setModel wraps the caller's model in a proxy that hides its ability to fetch more, and connects
 * row changes to updateGeometry. The layout then asks sizeHint again, which multiplies the row
 * count by the height of the first row.
 */
#include "core/components/ui/content_list_view.h"

#include <QIdentityProxyModel>
#include <QScrollBar>

namespace {

// The rows the model has, without its way to more.
class LoadedRows : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    bool canFetchMore(const QModelIndex&) const override { return false; }
    // The base proxy would forward this to the source model; the empty body stops a direct call
    // too.
    void fetchMore(const QModelIndex&) override {}
};

} // namespace

ContentListView::ContentListView(QWidget* parent)
    : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // The page's background shows between the rows.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ContentListView::setModel(QAbstractItemModel* model) {
    // Kept because model() returns the proxy. The view does not take ownership of the source.
    _source = model;
    auto* rows = new LoadedRows(this);
    rows->setSourceModel(model);
    QAbstractItemModel* previous = QListView::model();
    QListView::setModel(rows);
    // Only a proxy made here has this view as parent, so a model owned elsewhere is left alone.
    if (previous && previous->parent() == this)
        previous->deleteLater();
    // The height follows the rows.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &QWidget::updateGeometry);
    connect(rows, &QAbstractItemModel::modelReset, this, &QWidget::updateGeometry);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &QWidget::updateGeometry);
    // Rows already in the model send no insert signal, so the first height is requested here.
    updateGeometry();
}

QSize ContentListView::sizeHint() const {
    const QAbstractItemModel* rows = model();
    const int count = rows ? rows->rowCount(rootIndex()) : 0;
    int height = 0;
    // sizeHintForRow gives -1 when there is no such row, so an empty list keeps a height of 0.
    // Three rows of 84 without spacing give 252.
    if (count > 0) {
        // Uniform rows: the first one's height stands for all.
        height = count * (sizeHintForRow(0) + 2 * spacing());
    }
    const QMargins margins = contentsMargins();
    return {QListView::sizeHint().width(), height + margins.top() + margins.bottom()};
}

QSize ContentListView::minimumSizeHint() const {
    // The width may shrink freely, but the height may not: with the scroll bars off, squeezed rows
    // would be out of reach.
    return {0, sizeHint().height()};
}
