#pragma once

#include "core/network/stack/network_stack.h"

#include <QSslConfiguration>

// The network stack over Qt Network: the module's content, and what programs that carry the stack themselves link.
namespace net::qt {

// The stack; one per process.
Stack* stack();

// The TLS configuration a connection with `tls` uses: the system's roots plus the extra ones, peer verified.
QSslConfiguration sslConfiguration(const TlsSettings& tls);

} // namespace net::qt
