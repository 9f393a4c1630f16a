#include "host/plugins/pdf/pdf_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"
#include "host/plugins/pdf/pdf_renderer.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QImage>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace host {
namespace {

Q_LOGGING_CATEGORY(lcPdf, "quorvane.pdf")

constexpr double kMaxScale = 8;
// A page is never rendered larger than this, whatever size the document claims for it.
constexpr int kMaxSide = 8192;
constexpr qint64 kMaxPixels = 16'000'000;
constexpr int kJpegQuality = 85;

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

// The value of a job's future, on the thread that waits for it.
QCoro::Task<QVariant> outcomeOf(QFuture<Outcome> future) {
    if (!future.isFinished()) {
        QFutureWatcher<Outcome> watcher;
        watcher.setFuture(future); // reports a future that finished meanwhile as well
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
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
// not render any faster.
class PdfWorker {
public:
    explicit PdfWorker(QString modulePath)
        : _state(std::make_shared<WorkerState>()) {
        _state->modulePath = std::move(modulePath);
    }

    PdfWorker(const PdfWorker&) = delete;
    PdfWorker& operator=(const PdfWorker&) = delete;

    ~PdfWorker() { stop(); }

    // Jobs still queued are skipped (they fail as "closed"); the documents are closed on the worker thread,
    // which then ends. Jobs given afterwards fail at once.
    void stop() {
        if (_stopping->exchange(true) || !_thread)
            return;
        QMetaObject::invokeMethod(
            _context,
            [state = _state, thread = _thread.get()] {
                state->documents.clear();
                state->library.reset(); // the module stays loaded
                thread->quit();
            },
            Qt::QueuedConnection);
        _thread->wait();
        delete _context;
        _context = nullptr;
    }

    QFuture<Outcome> post(Job job) {
        if (_stopping->load()) {
            QPromise<Outcome> refused;
            refused.start();
            refused.addResult(Outcome{{}, std::make_exception_ptr(workerStopped())});
            refused.finish();
            return refused.future();
        }
        _start();
        auto promise = std::make_shared<QPromise<Outcome>>();
        QFuture<Outcome> future = promise->future();
        QMetaObject::invokeMethod(
            _context,
            [promise, job = std::move(job), state = _state, stopping = _stopping] {
                promise->start();
                Outcome outcome;
                try {
                    if (stopping->load())
                        throw PlatformException(QStringLiteral("closed"), QStringLiteral("The PDF plug-in is closing"));
                    outcome.value = job(*state);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                promise->addResult(std::move(outcome));
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }

private:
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
    std::shared_ptr<std::atomic_bool> _stopping = std::make_shared<std::atomic_bool>(false);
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

// The job for a call, its arguments checked on the caller's thread.
Job jobFor(const QString& method, const QVariantMap& args) {
    if (method == QLatin1String("open")) {
        const QByteArray bytes = args.value(QStringLiteral("bytes")).toByteArray();
        return [bytes](WorkerState& state) { return openDocument(state, bytes); };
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
        return [=](WorkerState& state) { return renderPage(state, id, page, scale, asJpeg); };
    }
    if (method == QLatin1String("close")) {
        const int id = args.value(QStringLiteral("documentId")).toInt();
        return [id](WorkerState& state) {
            state.documents.erase(id);
            return QVariant();
        };
    }
    throw engine::MissingPluginException(engine::channels::pdf, method);
}

QCoro::Task<QVariant> handle(PdfWorker& worker, const QString& method, const QVariant& arguments) {
    Job job;
    try {
        job = jobFor(method, arguments.toMap());
    } catch (...) {
        return failure(std::current_exception());
    }
    return outcomeOf(worker.post(std::move(job)));
}

QString modulePath(const engine::Engine& engine) {
    return engine.dataDirectory() + QStringLiteral("/plugins/pdf_renderer");
}

} // namespace

void registerPdfPlugin(engine::PluginRegistrar& registrar) {
    auto worker = std::make_shared<PdfWorker>(modulePath(registrar.engine()));
    registrar.setMethodHandler(engine::channels::pdf, [worker](QString method, QVariant arguments) {
        return handle(*worker, method, arguments);
    });
    // The worker thread ends while the engine is still whole, even when calls are still waiting for answers.
    registrar.engine().addShutdownHook([worker] { worker->stop(); });
}

} // namespace host
