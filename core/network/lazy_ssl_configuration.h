#pragma once

#include <QSslConfiguration>
#include <functional>
#include <optional>
#include <utility>

// A TLS configuration made when the first request needs it. Reading the system's trusted roots loads the TLS
// back-end and its libraries (OpenSSL), a cost that start-up would otherwise pay before its first frame.
class LazySslConfiguration {
public:
    using Factory = std::function<QSslConfiguration()>;

    LazySslConfiguration(QSslConfiguration ssl) // NOLINT: a made configuration stands for itself
        : _ssl(std::move(ssl)) {}
    explicit LazySslConfiguration(Factory make)
        : _make(std::move(make)) {}

    const QSslConfiguration& get() {
        if (!_ssl) {
            _ssl = _make ? _make() : QSslConfiguration::defaultConfiguration();
            _make = nullptr;
        }
        return *_ssl;
    }

    bool isMade() const { return _ssl.has_value(); }

private:
    Factory _make;
    std::optional<QSslConfiguration> _ssl;
};
