// Precompiled for the tests that link the UI library.
#pragma once

#include "cmake/pch/pch_ui.h"

