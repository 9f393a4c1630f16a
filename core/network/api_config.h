#pragma once

#include "core/network/stack/network_stack.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <stdexcept>

// A setting that cannot be used; the message names the setting.
class ApiConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the platform lives and which certificates to trust.
//
// QUORVANE_API_BASE_URL: compiled-in default, overridden by the environment variable of the same name.
// https always; plain http only when the host is a loopback address.
// QUORVANE_CA_FILE: extra PEM certificates to trust on top of the system's. Verification is never off.
class ApiConfig {
public:
    static constexpr const char* kBaseUrlVariable = "QUORVANE_API_BASE_URL";
    static constexpr const char* kCaFileVariable = "QUORVANE_CA_FILE";

    // Reads the two settings; throws ApiConfigError naming the bad one.
    static ApiConfig fromEnvironment();
    // Validates one base URL (and optionally a CA file path); throws ApiConfigError.
    static ApiConfig fromSettings(const QString& baseUrl, const QString& caFile = {});

    // "localhost", or an IPv4 or IPv6 address of the loopback network in any of the forms a URL accepts.
    static bool isLoopbackHost(const QString& host);
    // The certificates (DER) of the PEM blocks in `pem`; a block that does not decode is left out.
    static QList<QByteArray> certificatesFromPem(const QByteArray& pem);

    // e.g. https://api.example.org/api/v1 (no trailing slash)
    QUrl baseUrl;
    // The origin of baseUrl: scheme, host and port, no path.
    QUrl socketUrl;
    // What every connection trusts: the system's roots plus the extra certificates; the peer is always verified.
    net::TlsSettings tls;

    // baseUrl with a request path such as "/auth/otp/send" appended.
    QUrl urlFor(const QString& path) const;
};
