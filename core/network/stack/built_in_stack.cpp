// Linked whole into programs that carry the network stack themselves (the tests): their loaders use it at once.

#include "core/network/stack/qt_network_stack.h"
#include "core/network/stack/stack_loader.h"

namespace {
const bool registered = (net::StackLoader::setBuiltIn(&net::qt::stack), true);
} // namespace
