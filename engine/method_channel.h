#pragma once

#include "engine/platform_exception.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

// A plug-in answers the calls on its channel with a coroutine; throwing PlatformException fails the call.
using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

class EventSink;

struct StreamHandler {
    std::function<void(std::shared_ptr<EventSink> sink)> onListen; // first listener arrived
    std::function<void()> onCancel;                                // last listener left
};

// Routes calls and events by channel name. Owned by the Engine; channels keep it alive.
class Messenger : public std::enable_shared_from_this<Messenger> {
public:
    using EventCallback = std::function<void(const QVariant& event)>;
    using ErrorCallback = std::function<void(const PlatformException& error)>;

    void setMethodHandler(const QString& channel, MethodHandler handler);
    bool hasMethodHandler(const QString& channel) const;
    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments);

    void setStreamHandler(const QString& channel, StreamHandler handler);
    int listen(const QString& channel, EventCallback onEvent, ErrorCallback onError);
    void cancel(const QString& channel, int subscription);

    // Used by EventSink.
    void deliver(const QString& channel, const QVariant& event);
    void deliverError(const QString& channel, const PlatformException& error);

    // Drops every handler and listener; calls made afterwards fail as missing.
    void clear();

private:
    struct Listener {
        int id;
        EventCallback onEvent;
        ErrorCallback onError;
    };
    struct Stream {
        StreamHandler handler;
        std::vector<Listener> listeners;
        std::shared_ptr<EventSink> sink;
    };

    std::map<QString, MethodHandler> _handlers;
    std::map<QString, Stream> _streams;
    int _nextSubscription = 1;
};

// The plug-in side of an event stream.
class EventSink {
public:
    EventSink(std::weak_ptr<Messenger> messenger, QString channel)
        : _messenger(std::move(messenger))
        , _channel(std::move(channel)) {}
    void success(const QVariant& event);
    void error(const QString& code, const QString& message);
    // Ends the stream from the plug-in side: later events are dropped.
    void endOfStream() { _ended = true; }

private:
    std::weak_ptr<Messenger> _messenger;
    QString _channel;
    bool _ended = false;
};

// The application side of a named request/reply channel.
class MethodChannel {
public:
    MethodChannel(std::shared_ptr<Messenger> messenger, QString name)
        : _messenger(std::move(messenger))
        , _name(std::move(name)) {}

    const QString& name() const { return _name; }
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

private:
    std::shared_ptr<Messenger> _messenger;
    QString _name;
};

} // namespace engine
