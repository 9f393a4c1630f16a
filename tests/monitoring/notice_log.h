#pragma once

#include "features/monitoring/state/monitoring_provider.h"

#include <QList>

// The notices a provider pushed, in order.
struct NoticeLog : LocalNoticeSink {
    QList<LocalNotice> notices;
    void push(const LocalNotice& notice) override { notices << notice; }
};
