#pragma once

#include "core/network/stack/network_stack.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

class QThread;

namespace net {

// Finds the network stack: the one built into the program when there is one (the tests link it), else the module
// beside the application library, loaded on a thread of its own. The program defers the load until its first
// frame is on screen; what asks for the stack meanwhile waits.
class StackLoader : public QObject {
    Q_OBJECT

public:
    // The stack built into this program; loaders made afterwards use it instead of a module.
    static void setBuiltIn(StackEntry entry);
    // The loader the application's transports use; made on first use, lives as long as the process.
    static StackLoader& global();

    // The built-in stack when there is one, else the module set with setModulePath.
    explicit StackLoader(QObject* parent = nullptr);
    // Always the module at `modulePath`.
    explicit StackLoader(QString modulePath, QObject* parent = nullptr);
    // Waits for a load under way.
    ~StackLoader() override;

    void setModulePath(QString path) { _modulePath = std::move(path); }
    // Until load() is called, or `atMost` has passed, a wait for the stack does not start the load.
    void deferLoad(std::chrono::milliseconds atMost);
    // Starts the load on a thread of its own, unless it has started already.
    void load();
    // What needs the stack asks for it: the load starts now unless it is deferred.
    void loadUnlessDeferred() {
        if (!_deferred)
            load();
    }

    // The stack once loaded, else null.
    Stack* stack() const { return _stack; }
    // Loaded, or failed to load.
    bool isSettled() const { return _settled; }
    // Why the load failed.
    const QString& error() const { return _error; }

    // co_await loader.ready(): the stack, or null when it cannot be loaded (see error()). Starts the load unless
    // it is deferred. A coroutine destroyed while it waits is not resumed.
    class Wait {
    public:
        explicit Wait(StackLoader& loader)
            : _loader(&loader) {}
        Wait(Wait&& other) noexcept
            : _loader(other._loader)
            , _connection(std::exchange(other._connection, {})) {}
        Wait& operator=(Wait&&) = delete;
        ~Wait() { QObject::disconnect(_connection); }

        bool await_ready() const noexcept { return _loader->isSettled(); }
        void await_suspend(std::coroutine_handle<> waiting);
        Stack* await_resume() const noexcept { return _loader->stack(); }

    private:
        StackLoader* _loader;
        QMetaObject::Connection _connection;
    };
    Wait ready() { return Wait(*this); }

Q_SIGNALS:
    void settled();

private:
    void _finish(Stack* stack, const QString& error);

    QString _modulePath;
    Stack* _stack = nullptr;
    QString _error;
    std::unique_ptr<QThread> _thread;
    bool _deferred = false;
    bool _settled = false;
};

} // namespace net
