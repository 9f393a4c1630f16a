#include "host/plugins/pdf/pdf_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcPdf, "quorvane.pdf")

constexpr double kMaxScale = 8;
// A page is never rendered larger than this, whatever size the document claims for it.
constexpr int kMaxSide = 8192;
constexpr qint64 kMaxPixels = 16'000'000;
constexpr int kJpegQuality = 85;
// A view's name is the caller's own key; only its first characters are kept.
constexpr int kMaxViewLength = 64;

using engine::PlatformException;

// What the worker thread touches; nothing else does.
struct WorkerState {
    QString modulePath;
    std::unique_ptr<QLibrary> library;
    pdf::Renderer* renderer = nullptr;
    QString loadError;
    std::map<int, std::unique_ptr<pdf::Document>> documents;
    int nextId = 1;

    pdf::Renderer& loadRenderer() {
        if (renderer)
            return *renderer;
        if (loadError.isEmpty()) {
            library = std::make_unique<QLibrary>(modulePath);
            library->setLoadHints(QLibrary::PreventUnloadHint);
            auto entry = reinterpret_cast<pdf::RendererEntry>(library->resolve(pdf::kRendererSymbol));
            if (entry) {
                renderer = entry();
            } else {
                loadError = library->errorString();
                qCWarning(lcPdf) << "cannot load the PDF renderer:" << loadError;
            }
        }
        if (!renderer)
            throw PlatformException(QStringLiteral("unavailable"),
                                    QStringLiteral("PDF rendering is not available: %1").arg(loadError));
        return *renderer;
    }

    pdf::Document& document(int id) {
        const auto it = documents.find(id);
        if (it == documents.end())
            throw PlatformException(QStringLiteral("not-open"), QStringLiteral("No open document %1").arg(id));
        return *it->second;
    }
};

struct Outcome {
    QVariant value;
    std::exception_ptr error;
};

using Job = std::function<QVariant(WorkerState&)>;

PlatformException workerStopped() {
    return PlatformException(QStringLiteral("closed"), QStringLiteral("The PDF worker has stopped"));
}

void settle(QPromise<Outcome>& promise, Outcome outcome) {
    promise.start();
    promise.addResult(std::move(outcome));
    promise.finish();
}

void settleWith(QPromise<Outcome>& promise, const PlatformException& error) {
    settle(promise, Outcome{{}, std::make_exception_ptr(error)});
}

// What a job is, as far as the queue cares: renders of one document for one view replace each other while
// they wait, and closing a document takes its waiting renders with it.
struct JobTag {
    enum class Kind { open, render, close } kind = Kind::open;
    int document = 0;
    std::optional<QString> view; // renders only; none: the render replaces nothing
};

struct Pending {
    quint64 serial = 0;
    JobTag tag;
    Job job;
    std::shared_ptr<QPromise<Outcome>> promise;
};

// The jobs not yet started, shared by the callers' thread (which adds, replaces and drops them) and the worker
// (which takes them in order). A job is settled by whoever takes it out of the queue, exactly once.
struct JobQueue {
    std::mutex mutex;
    std::deque<Pending> jobs;
    bool stopped = false;
    quint64 nextSerial = 1;
};

// A job leaves the queue, when it is still waiting there; the caller settles it.
std::optional<Pending> takeWaiting(JobQueue& queue, quint64 serial) {
    std::lock_guard lock(queue.mutex);
    const auto it = std::find_if(queue.jobs.begin(), queue.jobs.end(),
                                 [serial](const Pending& pending) { return pending.serial == serial; });
    if (it == queue.jobs.end())
        return std::nullopt;
    Pending taken = std::move(*it);
    queue.jobs.erase(it);
    return taken;
}

struct Posted {
    QFuture<Outcome> future;
    quint64 serial = 0;
};

// The value of a job's future, on the thread that waits for it. A render that takes longer than `limit` fails
// as "timeout" (and leaves the queue if it had not started).
QCoro::Task<QVariant> outcomeOf(Posted posted, std::shared_ptr<JobQueue> queue,
                                std::optional<std::chrono::milliseconds> limit) {
    QFuture<Outcome> future = posted.future;
    if (!future.isFinished()) {
        QFutureWatcher<Outcome> watcher;
        watcher.setFuture(future); // reports a future that finished meanwhile as well
        if (limit) {
            const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, *limit);
            if (!finished && !future.isFinished()) {
                if (auto waiting = takeWaiting(*queue, posted.serial))
                    settleWith(*waiting->promise, workerStopped());
                qCWarning(lcPdf) << "a page took longer than" << limit->count() << "ms to render";
                throw PlatformException(QStringLiteral("timeout"), QStringLiteral("The page took too long to render"));
            }
        } else {
            co_await qCoro(&watcher, &QFutureWatcherBase::finished);
        }
    }
    if (future.resultCount() == 0)
        throw workerStopped();
    const Outcome outcome = future.result();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

QCoro::Task<QVariant> failure(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return QVariant();
}

// One thread that runs the plug-in's jobs in the order they were given, started on the first job. Results go
// back to the caller's thread through the event loop. Qt PDF serialises its own work, so a second thread would
// not render any faster. Waiting renders that a newer one replaces, or whose document closes, are answered at
// once without being rendered.
class PdfWorker {
public:
    PdfWorker(QString modulePath, PdfPluginOptions options)
        : _state(std::make_shared<WorkerState>())
        , _options(options) {
        _state->modulePath = std::move(modulePath);
        _state->renderer = options.renderer;
    }

    PdfWorker(const PdfWorker&) = delete;
    PdfWorker& operator=(const PdfWorker&) = delete;

    ~PdfWorker() { stop(); }

    const PdfPluginOptions& options() const { return _options; }
    const std::shared_ptr<JobQueue>& queue() const { return _queue; }

    // Jobs still queued fail as "closed" at once; the documents are closed on the worker thread, which then
    // ends. A render under way is waited for at most stopWait: Qt PDF cannot be interrupted, so after that
    // the thread is left to finish the page, close the documents and end on its own, deleting itself.
    // Jobs given afterwards fail at once.
    void stop() {
        std::deque<Pending> dropped;
        {
            std::lock_guard lock(_queue->mutex);
            if (_queue->stopped)
                return;
            _queue->stopped = true;
            dropped.swap(_queue->jobs);
        }
        for (Pending& pending : dropped)
            settleWith(*pending.promise, workerStopped());
        if (!_thread)
            return;
        QThread* thread = _thread.get();
        QObject* context = std::exchange(_context, nullptr);
        QMetaObject::invokeMethod(
            context,
            [state = _state, thread, context] {
                state->documents.clear();
                state->library.reset(); // the module stays loaded
                context->deleteLater(); // deleted as the thread finishes
                thread->quit();
            },
            Qt::QueuedConnection);
        if (_thread->wait(QDeadlineTimer(_options.stopWait))) {
            _thread.reset();
            return;
        }
        qCWarning(lcPdf) << "a page is still rendering: the PDF worker finishes it on its own";
        // A running QThread must not be destroyed, not even at exit: it stays, reachable, until the process ends.
        static std::mutex abandonedMutex;
        static auto* abandoned = new std::vector<QThread*>;
        std::lock_guard lock(abandonedMutex);
        abandoned->push_back(_thread.release());
    }

    Posted post(Job job, JobTag tag) {
        auto promise = std::make_shared<QPromise<Outcome>>();
        Posted posted{promise->future(), 0};
        std::vector<std::pair<std::shared_ptr<QPromise<Outcome>>, PlatformException>> answered;
        {
            std::lock_guard lock(_queue->mutex);
            if (_queue->stopped) {
                answered.emplace_back(promise, workerStopped());
            } else {
                _dropReplaced(tag, answered);
                posted.serial = _queue->nextSerial++;
                _queue->jobs.push_back(Pending{posted.serial, std::move(tag), std::move(job), promise});
            }
        }
        for (auto& [dropped, error] : answered)
            settleWith(*dropped, error);
        if (posted.serial == 0)
            return posted;
        _start();
        // One turn of the worker per job given; a turn that finds its job gone (replaced, dropped) does nothing.
        QMetaObject::invokeMethod(
            _context, [queue = _queue, state = _state] { runNext(*queue, *state); }, Qt::QueuedConnection);
        return posted;
    }

private:
    // Under the queue's lock: the waiting renders that the new job replaces or ends.
    void _dropReplaced(const JobTag& tag,
                       std::vector<std::pair<std::shared_ptr<QPromise<Outcome>>, PlatformException>>& answered) {
        const bool closing = tag.kind == JobTag::Kind::close;
        if (!closing && !(tag.kind == JobTag::Kind::render && tag.view))
            return;
        std::erase_if(_queue->jobs, [&](Pending& waiting) {
            if (waiting.tag.kind != JobTag::Kind::render || waiting.tag.document != tag.document)
                return false;
            if (closing) {
                answered.emplace_back(waiting.promise,
                                      PlatformException(QStringLiteral("not-open"),
                                                        QStringLiteral("Document %1 was closed").arg(tag.document)));
                return true;
            }
            if (waiting.tag.view != tag.view)
                return false;
            answered.emplace_back(waiting.promise, PlatformException(QStringLiteral("superseded"),
                                                                     QStringLiteral("A newer page was asked for")));
            return true;
        });
    }

    static void runNext(JobQueue& queue, WorkerState& state) {
        Pending next;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.jobs.empty())
                return;
            next = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        Outcome outcome;
        try {
            outcome.value = next.job(state);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        settle(*next.promise, std::move(outcome));
    }

    void _start() {
        if (_thread)
            return;
        _thread = std::make_unique<QThread>();
        _thread->setObjectName(QStringLiteral("quorvane-pdf"));
        _context = new QObject;
        _context->moveToThread(_thread.get());
        _thread->start();
    }

    std::shared_ptr<WorkerState> _state;
    PdfPluginOptions _options;
    std::shared_ptr<JobQueue> _queue = std::make_shared<JobQueue>();
    std::unique_ptr<QThread> _thread;
    QObject* _context = nullptr; // lives on _thread
};

QVariant openDocument(WorkerState& state, const QByteArray& bytes) {
    QString error = QStringLiteral("no bytes");
    std::unique_ptr<pdf::Document> document = bytes.isEmpty() ? nullptr : state.loadRenderer().open(bytes, &error);
    if (!document)
        throw PlatformException(QStringLiteral("bad-document"),
                                QStringLiteral("The PDF cannot be opened: %1").arg(error));
    const int id = state.nextId++;
    const int pages = document->pageCount();
    state.documents[id] = std::move(document);
    return QVariantMap{{QStringLiteral("documentId"), id}, {QStringLiteral("pageCount"), pages}};
}

// The size of a page at a scale, kept within the limits whatever the page claims.
QSize renderSize(QSizeF points, double scale) {
    QSizeF size = points * scale;
    const double pixels = size.width() * size.height();
    if (pixels > double(kMaxPixels))
        size *= std::sqrt(double(kMaxPixels) / pixels);
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        size.scale(kMaxSide, kMaxSide, Qt::KeepAspectRatio);
    return size.toSize().expandedTo(QSize(1, 1));
}

QVariant renderPage(WorkerState& state, int id, int page, double scale, bool asJpeg) {
    pdf::Document& document = state.document(id);
    if (page < 0 || page >= document.pageCount())
        throw PlatformException(QStringLiteral("bad-page"), QStringLiteral("No page %1").arg(page));
    const QImage image = document.render(page, renderSize(document.pagePointSize(page), scale));
    if (image.isNull())
        throw PlatformException(QStringLiteral("render-failed"),
                                QStringLiteral("Page %1 cannot be rendered").arg(page));
    if (!asJpeg)
        return image;
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "JPEG", kJpegQuality))
        throw PlatformException(QStringLiteral("render-failed"), QStringLiteral("JPEG encoding failed"));
    return jpeg;
}

struct Call {
    Job job;
    JobTag tag;
};

// The job for a call, its arguments checked on the caller's thread.
Call callFor(const QString& method, const QVariantMap& args) {
    if (method == QLatin1String("open")) {
        const QByteArray bytes = args.value(QStringLiteral("bytes")).toByteArray();
        if (bytes.size() > PdfPluginOptions::kMaxDocumentBytes)
            throw PlatformException(QStringLiteral("too-large"),
                                    QStringLiteral("The PDF is larger than %1 MiB")
                                        .arg(PdfPluginOptions::kMaxDocumentBytes / (1024 * 1024)));
        return {[bytes](WorkerState& state) { return openDocument(state, bytes); }, {}};
    }
    if (method == QLatin1String("render")) {
        const int id = args.value(QStringLiteral("documentId")).toInt();
        const int page = args.value(QStringLiteral("page")).toInt();
        const double scale = args.value(QStringLiteral("scale"), 1.0).toDouble();
        const QString format = args.value(QStringLiteral("format"), QStringLiteral("jpeg")).toString();
        if (!(scale > 0) || scale > kMaxScale)
            throw PlatformException(QStringLiteral("bad-scale"), QStringLiteral("Scale out of range"));
        if (format != QLatin1String("jpeg") && format != QLatin1String("image"))
            throw PlatformException(QStringLiteral("bad-format"), QStringLiteral("Unknown format %1").arg(format));
        const bool asJpeg = format == QLatin1String("jpeg");
        JobTag tag{JobTag::Kind::render, id, std::nullopt};
        const QVariant view = args.value(QStringLiteral("view"));
        if (view.isValid() && !view.isNull())
            tag.view = view.toString().left(kMaxViewLength);
        return {[=](WorkerState& state) { return renderPage(state, id, page, scale, asJpeg); }, std::move(tag)};
    }
    if (method == QLatin1String("close")) {
        const int id = args.value(QStringLiteral("documentId")).toInt();
        return {[id](WorkerState& state) {
                    state.documents.erase(id);
                    return QVariant();
                },
                JobTag{JobTag::Kind::close, id, std::nullopt}};
    }
    throw engine::MissingPluginException(engine::channels::pdf, method);
}

QCoro::Task<QVariant> handle(PdfWorker& worker, const QString& method, const QVariant& arguments) {
    Call call;
    try {
        call = callFor(method, arguments.toMap());
    } catch (...) {
        return failure(std::current_exception());
    }
    std::optional<std::chrono::milliseconds> limit;
    if (call.tag.kind == JobTag::Kind::render)
        limit = worker.options().renderTimeout;
    return outcomeOf(worker.post(std::move(call.job), std::move(call.tag)), worker.queue(), limit);
}

QString modulePath(const engine::Engine& engine) {
    return engine.dataDirectory() + QStringLiteral("/plugins/pdf_renderer");
}

} // namespace

void registerPdfPlugin(engine::PluginRegistrar& registrar, PdfPluginOptions options) {
    auto worker = std::make_shared<PdfWorker>(modulePath(registrar.engine()), options);
    registrar.setMethodHandler(engine::channels::pdf, [worker](QString method, QVariant arguments) {
        return handle(*worker, method, arguments);
    });
    // The worker thread ends while the engine is still whole, even when calls are still waiting for answers.
    registrar.engine().addShutdownHook([worker] { worker->stop(); });
}

} // namespace host
