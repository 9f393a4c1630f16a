#pragma once

#include "core/components/models/load_status.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <exception>
#include <functional>
#include <stdexcept>
#include <type_traits>

// A server list read page by page (pages from 1, `pageSize` rows each), with what every such list needs:
// - load() starts over from the first page and empties the list at once; fetchMore() appends the next page
//   (views call it as they scroll); one request at a time.
// - Request numbers: only the answer to the latest request changes the list. An answer to a request made before a
//   load(), reset() or change of owner is dropped, even when it arrives last.
// - A failed page keeps the rows there were; retry() (or the next fetchMore()) asks for that page again.
// - A page shorter than `pageSize` ends the list.
// - At most `maxRows` rows are kept (kDefaultMaxRows unless set): a page that would go past the cap is cut there
//   and no further page is asked for; isCapped() says the server may hold more.
// - Rows are read one by one by the concrete list's reader, which refuses a malformed row by throwing (an
//   ApiFormatError, as the strict JSON readers do). The list's policy decides what a refusal does: fail the
//   whole page with the refusal's display text (the default), or skip that row alone and count it.
//
// PagedListModelBase holds the state, signals and paging rules; PagedListModel<Row, Item> adds the rows and the
// fetch. A concrete list derives from PagedListModel, declares its roles and implements data() and roleNames().
class PagedListModelBase : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kDefaultPageSize = 20;
    // Enough for any list a person scrolls through; a server that keeps sending full pages stops here.
    static constexpr int kDefaultMaxRows = 1000;

    enum class MalformedRows {
        failList, // one malformed row fails the page: its rows are not added and the list shows the error
        skip,     // a malformed row is left out; the rest of the page is added
    };

    int pageSize() const { return _pageSize; }
    void setPageSize(int pageSize) { _pageSize = qMax(1, pageSize); }
    int maxRows() const { return _maxRows; }
    void setMaxRows(int maxRows) { _maxRows = qMax(0, maxRows); }
    MalformedRows malformedRows() const { return _malformed; }
    void setMalformedRows(MalformedRows policy) { _malformed = policy; }

    // Empties the list and asks for the first page.
    void load();
    void reload() { load(); }
    // Asks again for the page that failed; nothing when the latest request did not fail.
    void retry();
    // Empties the list and forgets what was asked: idle, and answers on their way are dropped.
    void reset();
    // Loads once per owner (the signed-in user): a different owner empties the list and loads it afresh, the
    // same owner loads only when nothing has been asked since the last reset.
    void ensureLoadedFor(const QString& owner);
    QString owner() const { return _owner; }

    LoadState state() const { return status().state(); }
    LoadStatus status() const;
    bool isLoading() const { return _loading; }
    // An answer has arrived since the list was last emptied.
    bool isLoaded() const { return _loaded; }
    // The display text of the latest request's failure; empty when it did not fail.
    QString error() const { return _error; }
    // The pages added so far.
    int page() const { return _page; }
    bool moreAvailable() const { return _moreAvailable; }
    // The list stopped at maxRows() while the server may hold more.
    bool isCapped() const { return _capped; }
    // Rows refused by the reader and skipped since the list was last emptied.
    int skippedRows() const { return _skipped; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // More may come once loading has started, when the last page was full, below the cap, and nothing is loading.
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

Q_SIGNALS:
    // Loading, the error, moreAvailable or the load state changed.
    void stateChanged();
    // A request finished, whether or not its answer was still wanted.
    void settled();

protected:
    explicit PagedListModelBase(QObject* parent = nullptr);

    // What the rows' owner provides.
    virtual qsizetype _rowTotal() const = 0;
    virtual void _clearRows() = 0;
    // Starts the request for `page` (number `request`); it ends in _settle().
    virtual void _start(int page, int request) = 0;

    // How many rows of a page of `offered` may be added under the cap.
    qsizetype _room(qsizetype offered) const;
    // A request's end. Returns whether its answer is still wanted; when it is not, nothing changed.
    bool _isCurrent(int request) const { return request == _requestNumber; }
    // The answer to the current request: `sent` rows on the server's page, `added` of them now in the list.
    void _succeeded(int page, qsizetype sent, qsizetype added, int skipped);
    void _failed(const std::exception_ptr& failure);
    void _settled() { Q_EMIT settled(); }

private:
    void _request(int page);
    void _empty();

    int _pageSize = kDefaultPageSize;
    int _maxRows = kDefaultMaxRows;
    MalformedRows _malformed = MalformedRows::failList;
    QString _owner;
    QString _error;
    int _page = 0;
    int _requestNumber = 0;
    int _skipped = 0;
    bool _started = false;
    bool _loading = false;
    bool _loaded = false;
    bool _moreAvailable = true;
    bool _capped = false;
};

// The rows of a paged list: `Row` records made from the `Item`s of the server's pages (raw JSON values, or
// records a service has read already, when Item is Row and no reader is given).
template <typename Row, typename Item = Row> class PagedListModel : public PagedListModelBase {
public:
    // One page (from 1) of the list. It is called with the page and its size only; it must not rely on the model
    // still existing when it resumes.
    using Fetch = std::function<QCoro::Task<QList<Item>>(int page, int pageSize)>;
    // One row from one item; throws to refuse a malformed item.
    using Reader = std::function<Row(const Item&)>;

    explicit PagedListModel(Fetch fetch, Reader reader = {}, QObject* parent = nullptr)
        : PagedListModelBase(parent)
        , _fetch(std::move(fetch))
        , _reader(std::move(reader)) {
        // Items of another type than the rows need a reader.
        Q_ASSERT((std::is_same_v<Row, Item> || bool(_reader)));
    }

    // What the next load() asks with (a list whose query changes sets a new fetch, then loads).
    void setFetch(Fetch fetch) { _fetch = std::move(fetch); }

    const Row& at(int row) const { return _rows.at(row); }
    const QList<Row>& rows() const { return _rows; }
    // The row at `index`, or nullptr for an index that is not one of this list's rows.
    const Row* rowAt(const QModelIndex& index) const {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &_rows.at(index.row());
    }

protected:
    qsizetype _rowTotal() const override { return _rows.size(); }
    void _clearRows() override { _rows.clear(); }
    void _start(int page, int request) override { (void)_run(page, request); }

private:
    QCoro::Task<> _run(int page, int request) {
        QPointer<PagedListModelBase> self(this);
        // Copies: the model may be gone when the answer comes.
        const Fetch fetch = _fetch;
        const int pageSize = this->pageSize();
        QList<Item> items;
        std::exception_ptr failure;
        try {
            if (!fetch)
                throw std::logic_error("a paged list without a fetch");
            items = co_await fetch(page, pageSize);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!_isCurrent(request)) {
            _settled();
            co_return;
        }
        if (failure) {
            _failed(failure);
            _settled();
            co_return;
        }
        QList<Row> read;
        read.reserve(items.size());
        int skipped = 0;
        for (const Item& item : std::as_const(items)) {
            try {
                if constexpr (std::is_same_v<Row, Item>)
                    read.append(_reader ? _reader(item) : item);
                else
                    read.append(_reader(item));
            } catch (...) {
                if (malformedRows() == MalformedRows::failList) {
                    failure = std::current_exception();
                    break;
                }
                ++skipped;
            }
        }
        if (failure) {
            _failed(failure);
            _settled();
            co_return;
        }
        const qsizetype room = _room(read.size());
        if (room > 0) {
            const int first = int(_rows.size());
            beginInsertRows(QModelIndex(), first, first + int(room) - 1);
            _rows.append(read.first(room));
            endInsertRows();
        }
        _succeeded(page, items.size(), room, skipped);
        _settled();
    }

    Fetch _fetch;
    Reader _reader;
    QList<Row> _rows;
};
