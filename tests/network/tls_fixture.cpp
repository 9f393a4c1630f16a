/*
 * Makes a certificate authority and a server certificate signed by it, by running the openssl
 * command in a temporary directory. make() writes an extension file, then creates the authority,
 * the server's key with its request, and last the signed certificate, which needs the files of
 * both earlier steps. The first command that fails ends it and leaves its error output in error.
 */
#include "tls_fixture.h"

#include <QFile>
#include <QProcess>

namespace {

bool run(const QString& workDir, const QStringList& args, QString& error) {
    QProcess openssl;
    openssl.setWorkingDirectory(workDir);
    openssl.start(QStringLiteral("openssl"), args);
    // waitForFinished() is false when the program could not be started as well as after 60
    // seconds.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool TlsFixture::make() {
    if (!dir.isValid())
        return false;
    const QString d = dir.path();
    QFile ext(d + QStringLiteral("/san.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // Clients compare the address they connect to with these names.
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    // Closing flushes the text to disk before openssl reads it.
    ext.close();
    const QStringList steps[] = {
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
         QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
         QStringLiteral("/CN=Quorvane Test CA")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.ext")},
    };
    for (const QStringList& step : steps)
        if (!run(d, step, error))
            return false;
    caFile = d + QStringLiteral("/ca.pem");
    serverCertificate = readAll(d + QStringLiteral("/server.pem"));
    serverKey = readAll(d + QStringLiteral("/server.key"));
    // readAll() returns nothing for a file it cannot open, so a missing file ends as a failure
    // here.
    return !serverCertificate.isEmpty() && !serverKey.isEmpty();
}
