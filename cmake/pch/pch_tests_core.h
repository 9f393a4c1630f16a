// Precompiled for the tests of the non-UI library.
#pragma once

#include "cmake/pch/pch_core.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
