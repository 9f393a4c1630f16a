#include "core/network/stack/stack_loader.h"

#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QThread>
#include <QTimer>

namespace net {
namespace {

// How long the end of the process waits for a load under way.
constexpr int kExitWaitMs = 2000;

StackEntry& builtIn() {
    static StackEntry entry = nullptr;
    return entry;
}

} // namespace

void StackLoader::setBuiltIn(StackEntry entry) {
    builtIn() = entry;
}

StackLoader& StackLoader::global() {
    static StackLoader* instance = [] {
        auto* loader = new StackLoader();
        // A load still under way ends before the application object goes; one that hangs (a file system that does
        // not answer) does not hold up the end of the process.
        qAddPostRoutine([] {
            if (instance->_thread && !instance->_thread->wait(QDeadlineTimer(kExitWaitMs)))
                (void)instance->_thread.release();
        });
        return loader;
    }();
    return *instance;
}

StackLoader::StackLoader(QObject* parent)
    : QObject(parent) {
    if (const StackEntry entry = builtIn())
        _finish(entry(), QStringLiteral("the built-in network stack failed to start"));
}

StackLoader::StackLoader(QString modulePath, QObject* parent)
    : QObject(parent)
    , _modulePath(std::move(modulePath)) {}

StackLoader::~StackLoader() {
    if (_thread)
        _thread->wait();
}

void StackLoader::deferLoad(std::chrono::milliseconds atMost) {
    if (_settled || _thread)
        return;
    _deferred = true;
    QTimer::singleShot(atMost, this, &StackLoader::load);
}

void StackLoader::load() {
    _deferred = false;
    if (_settled || _thread)
        return;
    if (_modulePath.isEmpty()) {
        _finish(nullptr, QStringLiteral("no network module is set"));
        return;
    }
    _thread.reset(QThread::create([this, path = _modulePath] {
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        const auto entry = reinterpret_cast<StackEntry>(library.resolve(kStackSymbol));
        Stack* stack = entry ? entry() : nullptr;
        const QString error = stack ? QString() : library.errorString();
        QMetaObject::invokeMethod(
            this, [this, stack, error] { _finish(stack, error); }, Qt::QueuedConnection);
    }));
    _thread->setObjectName(QStringLiteral("network-load"));
    _thread->start();
}

void StackLoader::_finish(Stack* stack, const QString& error) {
    _stack = stack;
    if (!stack) {
        _error = error;
        qCWarning(lcHttp).noquote() << "the network stack cannot be loaded:" << error;
    }
    _settled = true;
    Q_EMIT settled();
}

void StackLoader::Wait::await_suspend(std::coroutine_handle<> waiting) {
    // Single shot: the connection is gone before the coroutine resumes, which may destroy this object.
    _connection = QObject::connect(
        _loader, &StackLoader::settled, _loader, [waiting] { waiting.resume(); }, Qt::SingleShotConnection);
    _loader->loadUnlessDeferred();
}

} // namespace net
