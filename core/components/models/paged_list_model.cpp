/*
 * Keeps the paging state of a list whose rows and fetching belong to a derived class. load(),
 * retry() and fetchMore() go through _request(), which numbers the request and calls _start(); the
 * outcome returns through _succeeded() or _failed(). Raising the number is what makes earlier
 * answers stale.
 */
#include "core/components/models/paged_list_model.h"

#include "core/utils/error_text.h"
#include "core/utils/logging.h"

#include <QDebug>

PagedListModelBase::PagedListModelBase(QObject* parent)
    : QAbstractListModel(parent) {}

void PagedListModelBase::_empty() {
    if (_rowTotal() > 0) {
        beginResetModel();
        _clearRows();
        endResetModel();
    }
    _page = 0;
    _skipped = 0;
    _moreAvailable = true;
    _capped = false;
    _loaded = false;
    _error.clear();
}

void PagedListModelBase::load() {
    _started = true;
    // Views ask for more when the rows change: nothing to give while the first page is on its way.
    _loading = true;
    _empty();
    _request(1);
}

// _page is the last page added, so the failed one follows it: with pages 1 and 2 in the list, this
// asks for 3.
void PagedListModelBase::retry() {
    if (_loading || _error.isEmpty())
        return;
    if (!_started)
        load();
    else
        _request(_page + 1);
}

void PagedListModelBase::reset() {
    // Raised without sending anything, so an answer still on its way no longer matches and is
    // dropped.
    ++_requestNumber;
    _started = false;
    _loading = false;
    _empty();
    Q_EMIT stateChanged();
}

void PagedListModelBase::ensureLoadedFor(const QString& owner) {
    if (owner != _owner) {
        _owner = owner;
        reset();
    }
    if (!_started)
        load();
}

LoadStatus PagedListModelBase::status() const {
    return LoadStatus{_loading, _loaded, _error, _rowTotal() == 0};
}

int PagedListModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rowTotal());
}

bool PagedListModelBase::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && _started && _moreAvailable && !_loading;
}

void PagedListModelBase::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        _request(_page + 1);
}

void PagedListModelBase::_request(int page) {
    const int request = ++_requestNumber;
    _loading = true;
    _error.clear();
    Q_EMIT stateChanged();
    // Must come last: a fetch that answers without suspending has already set the final state when
    // this returns.
    _start(page, request);
}

qsizetype PagedListModelBase::_room(qsizetype offered) const {
    // With 990 rows and a cap of 1000, a page of 20 gets 10. If the cap was lowered below the rows
    // held, the difference is negative and becomes 0.
    return qBound(qsizetype(0), qsizetype(_maxRows) - _rowTotal(), offered);
}

void PagedListModelBase::_succeeded(int page, qsizetype sent, qsizetype added, int skipped) {
    if (skipped > 0)
        qCWarning(lcHttp) << "list page" << page << ":" << skipped << "of" << sent
                          << "rows were malformed and left out";
    _skipped += skipped;
    _page = page;
    _loaded = true;
    // The count of the server's page, not of the rows kept: a page with rows left out may still be full.
    const bool full = sent >= _pageSize;
    _capped = full && _rowTotal() >= _maxRows;
    // Catches a page cut by the cap even when it was not full: 15 sent, none skipped and 10 added
    // leaves 5 behind.
    if (!_capped && added < sent - skipped)
        _capped = true;
    _moreAvailable = full && !_capped;
    _loading = false;
    Q_EMIT stateChanged();
}

void PagedListModelBase::_failed(const std::exception_ptr& failure) {
    _error = errorText(failure);
    _loading = false;
    Q_EMIT stateChanged();
}
