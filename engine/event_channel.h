/*
 * Lets the application listen to a named channel and ties each registration to a move-only handle.
 * Listening registers the callbacks with the messenger and wraps the returned id; cancelling or
 * destroying the handle removes them. The channel keeps the messenger alive, the handle does not.
 */
#pragma once

#include "engine/method_channel.h"

namespace engine {

// The application side of a plug-in → app event stream. A subscription stays until cancelled or until the
// returned handle is destroyed.
class EventChannel {
public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Messenger> messenger, QString channel, int id)
            : _messenger(std::move(messenger))
            , _channel(std::move(channel))
            , _id(id) {}
        // Move assignment cancels the target first, which does nothing here because _id starts at
        // 0.
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }
        void cancel();
        bool active() const { return _id != 0; }

    private:
        std::weak_ptr<Messenger> _messenger;
        QString _channel;
        // 0 means no subscription; the messenger numbers from 1.
        int _id = 0;
    };

    EventChannel(std::shared_ptr<Messenger> messenger, QString name)
        : _messenger(std::move(messenger))
        , _name(std::move(name)) {}

    const QString& name() const { return _name; }
    [[nodiscard]] Subscription listen(Messenger::EventCallback onEvent, Messenger::ErrorCallback onError = {}) const;

private:
    std::shared_ptr<Messenger> _messenger;
    QString _name;
};

} // namespace engine
