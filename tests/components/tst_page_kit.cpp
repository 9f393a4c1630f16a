// The page kit: a paged list over a scripted server (answers released in any order), the busy guard of
// startTask, the pull-refresh indicator when a refresh fails, and the load-state panel's retry keys.

#include "core/components/models/paged_list_model.h"
#include "core/components/ui/load_state_panel.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/pull_refresh_area.h"
#include "core/components/ui/spinner.h"
#include "core/network/api_exception.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// One request to the scripted server: its page, and the answer the test gives it.
class Reply : public QObject {
    Q_OBJECT

public:
    // Pages count from 1, as in the `page` argument of the fetch function; 0 means that
    // `fetchFrom` has not filled this in.
    int page = 0;
    QString owner;
    QList<QJsonValue> items;
    bool fail = false;

    // Set by both endings, so that `drain` can tell the requests still waiting from those that
    // already have an answer and must not get a second one.
    bool answered = false;

    // The values are stored before `done` is emitted, because `fetchFrom` reads them as soon as
    // the signal resumes it.
    void answer(QList<QJsonValue> values) {
        answered = true;
        items = std::move(values);
        Q_EMIT done();
    }
    // Ends the request with an error: `fetchFrom` sees `fail` after the signal and throws a
    // timeout instead of returning `items`.
    void refuse() {
        answered = true;
        fail = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

// Keeps every request for the length of a test, so `replies.size()` is the number of requests made
// so far. Each Reply has its own heap allocation, so a `Reply&` taken from `last()` stays valid
// when later requests make the vector grow.
struct Server {
    std::vector<std::unique_ptr<Reply>> replies;
    // Requests that have started and not yet resumed from their wait; `fetchFrom` raises and
    // lowers it.
    int running = 0;
    // Needs at least one request: `back()` on an empty vector is undefined.
    Reply& last() { return *replies.back(); }
    // Answers whatever is still waiting, so that no request outlives the test.
    bool drain() {
        for (auto& reply : replies)
            if (!reply->answered)
                reply->answer({});
        // Answering alone is not enough: the coroutines hold a raw pointer to this server and must
        // finish with it before it is destroyed. The wait runs the event loop and returns false if
        // they don't finish in time.
        return QTest::qWaitFor([this] { return running == 0; });
    }
};

// A QCoro task runs at once up to its first suspension, so the request is already in `replies`
// when the caller gets the task back; that is why tests can use `server.last()` right after
// `load()`. `owner` is taken by value so that the coroutine frame keeps its own copy across the
// wait.
QCoro::Task<QList<QJsonValue>> fetchFrom(Server* server, QString owner, int page) {
    auto reply = std::make_unique<Reply>();
    reply->page = page;
    reply->owner = owner;
    // Taken before the move below, which leaves `reply` empty.
    Reply* pending = reply.get();
    server->replies.push_back(std::move(reply));
    ++server->running;
    co_await qCoro(pending, &Reply::done);
    // Lowered before the possible throw, so a refused request counts as finished too and `drain`
    // doesn't wait for it.
    --server->running;
    if (pending->fail)
        throw ApiException(ApiException::Kind::timeout);
    co_return pending->items;
}

// Rows named by their "name" member; anything else is malformed.
QString readName(const QJsonValue& item) {
    if (!item.isObject() || !item.toObject().value(QStringLiteral("name")).isString())
        throw ApiFormatError("a row without a name");
    return item.toObject().value(QStringLiteral("name")).toString();
}

// Builds well-formed rows numbered from 1: `rows(2, "s")` gives s1 and s2.
QList<QJsonValue> rows(int count, const QString& prefix = QStringLiteral("r")) {
    QList<QJsonValue> list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("%1%2").arg(prefix).arg(i + 1)}});
    return list;
}

// A list of names fed by the scripted server. The fetch lambdas hold the server by reference, so
// the server must outlive the list; the tests declare it first, which makes it the last to be
// destroyed.
class NameList : public PagedListModel<QString, QJsonValue> {
public:
    NameList(Server& server, QString owner = {})
        : PagedListModel([&server, owner](int page, int) { return fetchFrom(&server, owner, page); }, readName) {
        // Three rows make a full page and fewer make a short one; the row counts in the tests
        // below depend on this number.
        setPageSize(3);
    }
    // Replaces the fetch function without asking for anything. The owner is fixed in the new
    // function, so each later request shows in `Reply::owner` whom it was made for.
    void setOwnerFetch(Server& server, QString owner) {
        setFetch([&server, owner](int page, int) { return fetchFrom(&server, owner, page); });
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // `rowAt` gives a pointer that can be null, so it is tested before use; a missing row or
        // any role but display yields an invalid QVariant.
        const QString* row = rowAt(index);
        return row && role == Qt::DisplayRole ? QVariant(*row) : QVariant();
    }
};

QStringList names(const NameList& list) {
    return QStringList(list.rows().cbegin(), list.rows().cend());
}

QStringList latin(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromLatin1(text));
    return list;
}

} // namespace

// Makes the two types usable as QVariant values, which is how the data table below stores its
// columns.
Q_DECLARE_METATYPE(QList<QJsonValue>)
Q_DECLARE_METATYPE(PagedListModelBase::MalformedRows)

class TestPageKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pages in, under each policy and cap: which rows stay, whether the list failed, and whether more is asked.
    void pagesUnderPolicyAndCap_data() {
        // Each row below streams its values in the order of these columns, and the types must
        // match exactly.
        QTest::addColumn<PagedListModelBase::MalformedRows>("policy");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QList<QJsonValue>>("page1");
        QTest::addColumn<QList<QJsonValue>>("page2");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("capped");
        using P = PagedListModelBase::MalformedRows;
        // A plain string is not an object, so `readName` throws on it. `withBad` is then b1, this
        // value, b3: three items received, two of them readable.
        const QJsonValue bad = QStringLiteral("not a row");
        QList<QJsonValue> withBad = rows(3, QStringLiteral("b"));
        withBad[1] = bad;

        QTest::newRow("short page ends the list")
            << P::failList << 1000 << rows(3) << rows(2, QStringLiteral("s")) << latin({"r1", "r2", "r3", "s1", "s2"})
            << false << 0 << false << false;
        QTest::newRow("empty page ends the list") << P::failList << 1000 << rows(3) << QList<QJsonValue>{}
                                                  << latin({"r1", "r2", "r3"}) << false << 0 << false << false;
        // The whole page is rejected, so b1 and b3 are not kept either. More can still be asked,
        // because the failed page itself is what `fetchMore` requests again.
        QTest::newRow("malformed row fails its page")
            << P::failList << 1000 << rows(3) << withBad << latin({"r1", "r2", "r3"}) << true << 0 << true << false;
        // Whether the page is full is judged by the three items received and not by the two kept;
        // otherwise the skipped row would look like the end of the list.
        QTest::newRow("malformed row skipped, page still full")
            << P::skip << 1000 << rows(3) << withBad << latin({"r1", "r2", "r3", "b1", "b3"}) << false << 1 << true
            << false;
        // 3 + 3 = 6 rows against a cap of 4: only c1 of the second page fits, and the list stops
        // there as capped.
        QTest::newRow("cap cuts a page") << P::failList << 4 << rows(3) << rows(3, QStringLiteral("c"))
                                         << latin({"r1", "r2", "r3", "c1"}) << false << 0 << false << true;
        // 3 + 3 = 6 meets the cap exactly. Nothing is cut, but the last page was full, so there
        // might have been more and the list still counts as capped.
        QTest::newRow("cap reached by full pages")
            << P::failList << 6 << rows(3) << rows(3, QStringLiteral("c"))
            << latin({"r1", "r2", "r3", "c1", "c2", "c3"}) << false << 0 << false << true;
        // 3 + 2 = 5 also meets the cap, but the short page shows that the list ended by itself, so
        // it is not capped.
        QTest::newRow("cap reached by the last page")
            << P::failList << 5 << rows(3) << rows(2, QStringLiteral("c")) << latin({"r1", "r2", "r3", "c1", "c2"})
            << false << 0 << false << false;
    }
    void pagesUnderPolicyAndCap() {
        QFETCH(PagedListModelBase::MalformedRows, policy);
        QFETCH(int, maxRows);
        QFETCH(QList<QJsonValue>, page1);
        QFETCH(QList<QJsonValue>, page2);
        QFETCH(QStringList, expected);
        QFETCH(bool, failed);
        QFETCH(int, skipped);
        QFETCH(bool, more);
        QFETCH(bool, capped);

        Server server;
        NameList list(server);
        // Checks the model's signals and indexes at each change of the list and reports an
        // inconsistency as a test failure.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setMalformedRows(policy);
        list.setMaxRows(maxRows);
        QCOMPARE(list.state(), LoadState::idle);
        // Before `load()` there is no first page to continue from, so a view asking for more must
        // not start one.
        QVERIFY(!list.canFetchMore());
        list.load();
        QCOMPARE(list.state(), LoadState::loading);
        QVERIFY(!list.canFetchMore()); // one request at a time
        server.last().answer(page1);
        QTRY_COMPARE(list.state(), LoadState::loaded);
        QVERIFY(list.canFetchMore());
        list.fetchMore();
        QCOMPARE(server.last().page, 2);
        server.last().answer(page2);
        // Waits for the end of loading and not for a state, since the rows of the table end in
        // either `loaded` or `failed`.
        QTRY_VERIFY(!list.isLoading());

        QCOMPARE(names(list), expected);
        QCOMPARE(!list.error().isEmpty(), failed);
        QCOMPARE(list.state(), failed ? LoadState::failed : LoadState::loaded);
        QCOMPARE(list.skippedRows(), skipped);
        QCOMPARE(list.canFetchMore(), more);
        QCOMPARE(list.isCapped(), capped);
        QVERIFY(list.rowCount() <= maxRows);
        if (more) {
            // The failed page, or the next one, is what comes next.
            list.fetchMore();
            QCOMPARE(server.last().page, failed ? 2 : 3);
        } else {
            const auto asked = server.replies.size();
            list.fetchMore();
            QCOMPARE(server.replies.size(), asked);
        }
        QVERIFY(server.drain());
    }

    // An answer to a request made before a new load is dropped, even when it comes last.
    void staleAnswerIsDropped() {
        Server server;
        NameList list(server);
        // Counts each request that ends, a dropped one included. Waiting for 2 therefore proves
        // that the old answer has been processed before the rows are compared.
        QSignalSpy settled(&list, &PagedListModelBase::settled);
        list.load();
        Reply& first = server.last();
        list.reload();
        Reply& second = server.last();
        second.answer(rows(2, QStringLiteral("new")));
        first.answer(rows(3, QStringLiteral("old")));
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(names(list), latin({"new1", "new2"}));
        QVERIFY(!list.isLoading());
        QCOMPARE(list.page(), 1);
        QVERIFY(server.drain());
    }

    // A failed first page: the error, no rows; retry asks for it again and the list recovers.
    void failureThenRetry() {
        Server server;
        NameList list(server);
        list.load();
        server.last().refuse();
        QTRY_COMPARE(list.state(), LoadState::failed);
        QVERIFY(!list.error().isEmpty());
        QVERIFY(!list.isLoaded());
        list.retry();
        QCOMPARE(server.replies.size(), size_t(2));
        QCOMPARE(server.last().page, 1);
        // The old error goes when the retry starts, without waiting for its answer.
        QVERIFY(list.error().isEmpty());
        list.retry(); // nothing failed now: no second request
        QCOMPARE(server.replies.size(), size_t(2));
        server.last().answer(rows(3));
        QTRY_COMPARE(list.rowCount(), 3);
        QCOMPARE(list.state(), LoadState::loaded);
        QVERIFY(server.drain());
    }

    // Another user: the list empties at once, the first user's late answer is dropped, the new user's list loads;
    // the same user again loads nothing.
    void resetOnOwnerChange() {
        Server server;
        NameList list(server);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy settled(&list, &PagedListModelBase::settled);
        // The fetch function must be in place first, because `ensureLoadedFor` sends its request
        // at once with whichever one is set.
        list.setOwnerFetch(server, QStringLiteral("amal"));
        list.ensureLoadedFor(QStringLiteral("amal"));
        server.last().answer(rows(3, QStringLiteral("a")));
        QTRY_COMPARE(settled.count(), 1);
        list.fetchMore();
        Reply& late = server.last();
        list.ensureLoadedFor(QStringLiteral("amal"));
        // The two requests are page 1 and the page 2 still waiting in `late`; asking for the same
        // owner adds none.
        QCOMPARE(server.replies.size(), size_t(2));

        list.setOwnerFetch(server, QStringLiteral("badr"));
        list.ensureLoadedFor(QStringLiteral("badr"));
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(server.last().owner, QStringLiteral("badr"));
        QCOMPARE(server.last().page, 1);
        Reply& badr = server.last();
        // Answered while the request for badr still waits, so any row that appeared now could only
        // come from the previous owner.
        late.answer(rows(3, QStringLiteral("late")));
        QTRY_COMPARE(settled.count(), 2);
        QCOMPARE(list.rowCount(), 0);
        badr.answer(rows(1, QStringLiteral("b")));
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(names(list), latin({"b1"}));
        QCOMPARE(list.owner(), QStringLiteral("badr"));

        list.reset();
        QCOMPARE(list.state(), LoadState::idle);
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(server.drain());
    }

    // The busy guard is set while the task runs and cleared however it ends; a second start is refused
    // without making its task.
    void busyGuardClearsOnEveryEnding_data() {
        QTest::addColumn<int>("ending");
        QTest::newRow("success") << 0;
        QTest::newRow("failure") << 1;
        QTest::newRow("done throws") << 2;
    }
    void busyGuardClearsOnEveryEnding() {
        QFETCH(int, ending);
        QObject page;
        // Each change of the flag in order; the refused second start must leave no trace here.
        QList<bool> edges;
        BusyFlag busy([&edges](bool value) { edges.append(value); });
        Reply gate;
        int made = 0;
        QString failure;
        bool doneRan = false;
        auto make = [&] {
            ++made;
            // The coroutine gets its data as parameters, which are copied into its frame. Captures
            // would live in the lambda object, a temporary that is gone by the time the task
            // resumes.
            return [](Reply* gate, bool fail) -> QCoro::Task<int> {
                co_await qCoro(gate, &Reply::done);
                if (fail)
                    throw ApiException(ApiException::Kind::timeout);
                co_return 7;
            }(&gate, ending == 1);
        };
        auto done = [&](int value) {
            QCOMPARE(value, 7);
            QVERIFY(!busy.isBusy()); // cleared before `done`, which may start the next piece of work
            // Reached only if the checks above pass: a failing QCOMPARE or QVERIFY returns from
            // this lambda, and `doneRan` then stays false.
            doneRan = true;
            if (ending == 2)
                throw ApiFormatError("done threw");
        };
        auto failed = [&](const QString& error) { failure = error; };

        QVERIFY(startTask(&page, busy, make, done, failed));
        QVERIFY(busy.isBusy());
        QVERIFY(!startTask(&page, busy, make, done, failed));
        QCOMPARE(made, 1);
        Q_EMIT gate.done();
        QTRY_VERIFY(!busy.isBusy());
        // Compared before the next start, which adds edges of its own.
        QCOMPARE(edges, (QList<bool>{true, false}));
        // Only a failing task skips `done`. With ending 2 it runs and then throws, and that error
        // reaches `failed` just like the task's own.
        QCOMPARE(doneRan, ending != 1);
        QCOMPARE(failure.isEmpty(), ending == 0);
        QVERIFY(startTask(&page, busy, make, done, failed));
        QCOMPARE(made, 2);
        Q_EMIT gate.done();
        QTRY_VERIFY(!busy.isBusy());
    }

    // A task factory that throws before any task exists still leaves the guard clear and reports the failure.
    void busyGuardClearsWhenMakingFails() {
        QObject page;
        BusyFlag busy;
        QString failure;
        // The factory contains no `co_await` or `co_return`, so it is an ordinary function and
        // throws while being called. The result is still true: it tells that the guard accepted
        // the start, not that the work succeeded.
        const bool started = startTask(
            &page, busy, []() -> QCoro::Task<> { throw ApiFormatError("no task"); }, [] {},
            [&failure](const QString& error) { failure = error; });
        QVERIFY(started);
        QVERIFY(!busy.isBusy());
        QVERIFY(!failure.isEmpty());
    }

    // A refresh that fails (as a task or before it is made) stops the indicator and says so.
    void pullIndicatorStopsWhenRefreshThrows_data() {
        QTest::addColumn<bool>("beforeTask");
        QTest::newRow("task fails") << false;
        QTest::newRow("action throws") << true;
    }
    void pullIndicatorStopsWhenRefreshThrows() {
        QFETCH(bool, beforeTask);
        PullRefreshArea area;
        Reply gate;
        area.setRefreshAction([&gate, beforeTask]() -> QCoro::Task<> {
            // This outer lambda is not a coroutine, so the throw leaves the call itself; the one
            // below is inside a coroutine and surfaces through its task.
            if (beforeTask)
                throw ApiFormatError("refresh could not start");
            return [](Reply* gate) -> QCoro::Task<> {
                co_await qCoro(gate, &Reply::done);
                throw ApiException(ApiException::Kind::timeout);
            }(&gate);
        });
        // Attached before `pull()`, because an action that throws may be reported before that call
        // returns.
        QSignalSpy failed(&area, &PullRefreshArea::refreshFailed);
        area.pull();
        if (!beforeTask) {
            QVERIFY(area.isRefreshing());
            Q_EMIT gate.done();
        }
        QTRY_VERIFY(!area.isRefreshing());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
    }

    // F5 or Enter inside the panel retries while the failure shows; a retry still running is not started again.
    void panelRetryKeys_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("F5") << int(Qt::Key_F5);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void panelRetryKeys() {
        QFETCH(int, key);
        LoadStatePanel panel(new QLabel(QStringLiteral("rows")));
        panel.setEmptyText(QStringLiteral("empty"));
        Reply gate;
        int retries = 0;
        panel.setRetryTask([&] {
            ++retries;
            return [](Reply* gate) -> QCoro::Task<> { co_await qCoro(gate, &Reply::done); }(&gate);
        });
        // Needed for the checks below: `isVisible()` is false for any child of a window that is
        // not shown.
        panel.show();
        panel.setStatus(LoadStatus{false, true, QString(), true});
        QVERIFY(panel.emptyNote()->isVisible());
        QTest::keyClick(&panel, Qt::Key(key));
        QCOMPARE(retries, 0); // nothing failed

        panel.setStatus(LoadStatus{false, false, QStringLiteral("timed out"), true});
        QVERIFY(panel.errorRow()->isVisible());
        QVERIFY(!panel.emptyNote()->isVisible());
        QVERIFY(panel.errorLabel()->text().contains(QStringLiteral("timed out")));
        // The key goes to the focused button and not to the panel, so a count of 1 also shows that
        // one press is not handled twice.
        panel.retryButton()->setFocus();
        QTest::keyClick(panel.retryButton(), Qt::Key(key));
        QCOMPARE(retries, 1);
        QVERIFY(panel.isRetrying());
        QVERIFY(!panel.retryButton()->isEnabled());
        QTest::keyClick(&panel, Qt::Key(key));
        QCOMPARE(retries, 1);
        Q_EMIT gate.done();
        QTRY_VERIFY(!panel.isRetrying());
        // The status has not been changed since the failure, so the panel still shows it and the
        // key works again once the first retry has ended.
        QTest::keyClick(&panel, Qt::Key(key));
        QCOMPARE(retries, 2);
        Q_EMIT gate.done();
        QTRY_VERIFY(!panel.isRetrying());
    }

    // Bound to a paged list with one call: spinner, failure, retry, rows.
    void panelBoundToPagedList() {
        // Destruction runs in reverse order: the panel goes before the list it is bound to, and
        // the list before its server.
        Server server;
        NameList list(server);
        auto* content = new QLabel(QStringLiteral("rows"));
        LoadStatePanel panel(content);
        panel.bind(&list);
        panel.show();
        QVERIFY(!content->isVisible());
        list.load();
        QVERIFY(panel.spinner()->isVisible());
        server.last().refuse();
        QTRY_VERIFY(!panel.spinner()->isVisible());
        QVERIFY(panel.errorRow()->isVisible());
        QTest::keyClick(&panel, Qt::Key_F5);
        // No retry task was set here; `bind` alone connects the key to the list, which asks for
        // its failed first page again.
        QCOMPARE(server.replies.size(), size_t(2));
        QVERIFY(!panel.errorRow()->isVisible());
        server.last().answer(rows(2));
        QTRY_VERIFY(content->isVisible());
        QVERIFY(!panel.emptyNote()->isVisible());
        QVERIFY(server.drain());
    }
};

// The moc output is included below because the Q_OBJECT classes are declared in this .cpp and not
// in a header.
QTEST_MAIN(TestPageKit)
#include "tst_page_kit.moc"
