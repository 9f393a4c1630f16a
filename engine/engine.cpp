/*
 * Routes calls and events between plug-ins and the application by channel name, and takes the
 * engine through its first frame and shutdown. A call runs from MethodChannel through the
 * messenger to the handler a plug-in set; an event runs the other way, from an EventSink through
 * the messenger to the listeners. Sinks and subscriptions hold the messenger weakly, so they may
 * outlive it. Shutdown runs the hooks while the channels still answer, then empties the messenger.
 */
#include "engine/engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace engine {

// The text for what() is built once and stored, since what() hands out a pointer into it. It reads
// the members, not the moved-from parameters, so _what must stay declared after _code and
// _message. Code "not-found" with message "No camera" gives "PlatformException(not-found, No
// camera)".
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
    , _what(QStringLiteral("PlatformException(%1, %2)").arg(_code, _message).toStdString()) {}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : PlatformException(QStringLiteral("missing-plugin"),
                        QStringLiteral("No plug-in answers %1 on channel %2").arg(method, channel)) {}

// ---------------------------------------------------------------------------------------------------------------
// Messenger

void Messenger::setMethodHandler(const QString& channel, MethodHandler handler) {
    // An empty handler removes the entry, so a channel present in the map has a callable handler
    // and invoke need not test for one.
    if (handler)
        _handlers[channel] = std::move(handler);
    else
        _handlers.erase(channel);
}

bool Messenger::hasMethodHandler(const QString& channel) const {
    return _handlers.count(channel) > 0;
}

// The arguments are taken by value because the coroutine may suspend and outlive the caller's own
// strings.
QCoro::Task<QVariant> Messenger::invoke(QString channel, QString method, QVariant arguments) {
    const auto it = _handlers.find(channel);
    if (it == _handlers.end())
        throw MissingPluginException(channel, method);
    // A copy: the plug-in may replace its handler while this call is in flight.
    const MethodHandler handler = it->second;
    // Awaiting inside the try also catches what the handler throws after it has suspended. Callers
    // then see one exception family: other standard exceptions become code "error" with their
    // text.
    try {
        co_return co_await handler(std::move(method), std::move(arguments));
    } catch (const PlatformException&) {
        // A bare throw keeps the dynamic type, so a MissingPluginException from a nested call
        // stays one.
        throw;
    } catch (const std::exception& e) {
        throw PlatformException(QString::fromLatin1("error"), QString::fromUtf8(e.what()));
    }
}

// Replaces the handler alone; listeners and a running sink stay. onListen is run from listen, when
// a first listener arrives.
void Messenger::setStreamHandler(const QString& channel, StreamHandler handler) {
    _streams[channel].handler = std::move(handler);
}

int Messenger::listen(const QString& channel, EventCallback onEvent, ErrorCallback onError) {
    Stream& stream = _streams[channel];
    const int id = _nextSubscription++;
    stream.listeners.push_back({id, std::move(onEvent), std::move(onError)});
    // Only the step from none to one listener starts the plug-in's stream. The listener is already
    // stored, so an event sent from within onListen reaches it.
    if (stream.listeners.size() == 1 && stream.handler.onListen) {
        stream.sink = std::make_shared<EventSink>(weak_from_this(), channel);
        stream.handler.onListen(stream.sink);
    }
    return id;
}

void Messenger::cancel(const QString& channel, int subscription) {
    const auto it = _streams.find(channel);
    if (it == _streams.end())
        return;
    auto& listeners = it->second.listeners;
    const auto before = listeners.size();
    std::erase_if(listeners, [subscription](const Listener& l) { return l.id == subscription; });
    // The count taken before the erase keeps an unknown or repeated id on an already empty channel
    // from running onCancel again.
    if (before > 0 && listeners.empty()) {
        // The plug-in may still hold the sink, so it is ended before being released: whatever it
        // sends later, even from onCancel, is dropped.
        if (it->second.sink)
            it->second.sink->endOfStream();
        it->second.sink.reset();
        if (it->second.handler.onCancel)
            it->second.handler.onCancel();
    }
}

void Messenger::deliver(const QString& channel, const QVariant& event) {
    const auto it = _streams.find(channel);
    if (it == _streams.end())
        return;
    // Listeners may cancel while being told: walk a copy.
    const auto listeners = it->second.listeners;
    for (const auto& l : listeners)
        if (l.onEvent)
            l.onEvent(event);
}

void Messenger::deliverError(const QString& channel, const PlatformException& error) {
    const auto it = _streams.find(channel);
    if (it == _streams.end())
        return;
    const auto listeners = it->second.listeners;
    for (const auto& l : listeners)
        if (l.onError)
            l.onError(error);
}

// Sinks are ended first because plug-ins may keep them past this point. onCancel is not run here.
void Messenger::clear() {
    for (auto& [name, stream] : _streams)
        if (stream.sink)
            stream.sink->endOfStream();
    _handlers.clear();
    _streams.clear();
}

void EventSink::success(const QVariant& event) {
    if (_ended)
        return;
    // The messenger owns the stream that owns this sink; a strong pointer back would keep both
    // alive forever.
    if (auto messenger = _messenger.lock())
        messenger->deliver(_channel, event);
}

void EventSink::error(const QString& code, const QString& message) {
    if (_ended)
        return;
    if (auto messenger = _messenger.lock())
        messenger->deliverError(_channel, PlatformException(code, message));
}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const {
    // Keep the messenger alive for the whole call even if the channel object goes away.
    auto messenger = _messenger;
    co_return co_await messenger->invoke(_name, std::move(method), std::move(arguments));
}

EventChannel::Subscription& EventChannel::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        _messenger = std::move(other._messenger);
        _channel = std::move(other._channel);
        // Zeroing the source's id leaves one owner, so its destructor does not cancel the
        // subscription just moved.
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void EventChannel::Subscription::cancel() {
    if (_id == 0)
        return;
    if (auto messenger = _messenger.lock())
        messenger->cancel(_channel, _id);
    _id = 0;
}

EventChannel::Subscription EventChannel::listen(Messenger::EventCallback onEvent,
                                                Messenger::ErrorCallback onError) const {
    const int id = _messenger->listen(_name, std::move(onEvent), std::move(onError));
    return Subscription(_messenger, _name, id);
}

// ---------------------------------------------------------------------------------------------------------------
// Engine

Engine::Engine(Project project)
    : _project(std::move(project))
    , _messenger(std::make_shared<Messenger>()) {}

Engine::~Engine() {
    shutdown();
}

// Registrars are held by pointer, so a returned reference stays valid while the list grows.
PluginRegistrar& Engine::registrarFor(const QString& pluginName) {
    for (const auto& r : _registrars)
        if (r->pluginName() == pluginName)
            return *r;
    _registrars.push_back(std::make_unique<PluginRegistrar>(*this, pluginName));
    return *_registrars.back();
}

QStringList Engine::pluginNames() const {
    QStringList names;
    for (const auto& r : _registrars)
        names << r->pluginName();
    return names;
}

// With the library at /opt/app/data/app.so this gives /opt/app/data.
QString Engine::dataDirectory() const {
    return _project.applicationLibrary.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data")
                                                 : QFileInfo(_project.applicationLibrary).absolutePath();
}

void Engine::presentRootView(QWidget* view) {
    _rootView = view;
    if (_rootViewHandler)
        _rootViewHandler(view);
}

void Engine::notifyFrame() {
    // Set before the callbacks run, so a whenFramePresented call made from one of them fires at
    // once instead of joining a list already taken.
    _framePresented = true;
    // Each callback is moved out before it runs, so later frames do not repeat it.
    if (auto callback = std::exchange(_firstFrameCallback, {}))
        callback();
    for (auto& listener : std::exchange(_frameListeners, {}))
        listener();
}

void Engine::whenFramePresented(std::function<void()> callback) {
    if (_framePresented)
        callback();
    else
        _frameListeners.push_back(std::move(callback));
}

void Engine::shutdown() {
    if (_shutDown)
        return;
    // Set before the hooks, so a hook that calls shutdown, or the destructor later, returns at
    // once.
    _shutDown = true;
    while (!_shutdownHooks.empty()) {
        // Taken off the list before it runs, so a hook may add another, which then runs next.
        // Hooks added as A, B, C run as C, B, A.
        auto hook = std::move(_shutdownHooks.back());
        _shutdownHooks.pop_back();
        if (hook)
            hook();
    }
    _rootView = nullptr;
    _messenger->clear();
}

// The plug-in's name is not recorded with the handler: a later registration on the same channel
// replaces the earlier one.
void PluginRegistrar::setMethodHandler(const QString& channel, MethodHandler handler) {
    _engine.messenger().setMethodHandler(channel, std::move(handler));
}

void PluginRegistrar::setStreamHandler(const QString& channel, StreamHandler handler) {
    _engine.messenger().setStreamHandler(channel, std::move(handler));
}

} // namespace engine
