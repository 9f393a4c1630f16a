// The module data/app_network.so: the network stack, resolved by name when the application loads it.

#include "core/network/stack/qt_network_stack.h"

extern "C" Q_DECL_EXPORT net::Stack* quorvane_network_stack() {
    return net::qt::stack();
}
