#pragma once

#include "core/components/ui/clipboard.h"

#include <QList>
#include <QString>

// A clipboard that only records what pages copy and the confirmations they asked for, leaving the system's
// clipboard alone. Blocking is the real one (it changes nothing outside the application). Header-only; link the
// test with `ui`.
class FakeClipboard : public Clipboard {
public:
    struct Copied {
        QWidget* anchor = nullptr;
        QString text;
        QString confirmation;
    };
    QList<Copied> copied;

    void copy(QWidget* anchor, const QString& text, const QString& confirmation) override {
        copied.append({anchor, text, confirmation});
    }
};
