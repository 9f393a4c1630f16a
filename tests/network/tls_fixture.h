#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority and a server certificate for 127.0.0.1 signed by it, made with the
// openssl command for one test run.
struct TlsFixture {
    QTemporaryDir dir;
    QString caFile;
    QByteArray serverCertificate;
    QByteArray serverKey;
    QString error;

    bool make();
};
