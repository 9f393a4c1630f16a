/*
 * Turns two settings into a checked ApiConfig or throws ApiConfigError. fromEnvironment reads the
 * texts and hands them to fromSettings, which tests the URL first, then derives baseUrl and
 * socketUrl from it, and last loads the extra certificates. Plain http passes only when
 * isLoopbackHost accepts the host. urlFor works on the finished baseUrl and relies on its path
 * having no trailing slash.
 */
#include "core/network/api_config.h"

#include <QFile>
#include <QStringList>

#ifndef QUORVANE_API_BASE_URL_DEFAULT
#define QUORVANE_API_BASE_URL_DEFAULT "https://api.quorvane.example/api/v1"
#endif

namespace {

QString environment(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

[[noreturn]] void refuse(const char* setting, const QString& value, const QString& why) {
    // The three texts go in with one arg() call, so a "%1" inside the value is not taken for a
    // placeholder.
    throw ApiConfigError(
        QStringLiteral("%1=\"%2\" cannot be used: %3").arg(QString::fromLatin1(setting), value, why).toStdString());
}

} // namespace

bool ApiConfig::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A URL's host is kept in its canonical form: an IPv4 address as four decimal numbers whatever form it was
    // written in, an IPv6 address compressed and without brackets.
    QUrl url;
    // QUrl needs brackets around an IPv6 address, while QUrl::host() returns it without them, so
    // "::1" becomes "[::1]" here. A text without a colon goes in unchanged.
    url.setHost(host.startsWith(QLatin1Char('[')) || !host.contains(QLatin1Char(':')) ? host : u'[' + host + u']');
    if (!url.isValid())
        return false;
    QString canonical = url.host();
    if (canonical.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive))
        canonical = canonical.mid(7); // an IPv4 address mapped into IPv6
    if (canonical == QLatin1String("::1"))
        return true;
    const QStringList parts = canonical.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    // Demanding numbers keeps out a host name that merely starts with 127, such as
    // "127.a.b.example".
    for (const QString& part : parts) {
        bool number = false;
        part.toUInt(&number);
        if (!number)
            return false;
    }
    return parts.front() == QLatin1String("127");
}

QList<QByteArray> ApiConfig::certificatesFromPem(const QByteArray& pem) {
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    QList<QByteArray> certificates;
    qsizetype from = 0;
    while ((from = pem.indexOf(begin, from)) >= 0) {
        const qsizetype start = from + begin.size();
        const qsizetype stop = pem.indexOf(end, start);
        // A block without its end marker ends the search; the certificates found before it are
        // kept.
        if (stop < 0)
            break;
        from = stop + end.size();
        QByteArray base64 = pem.mid(start, stop - start);
        // Strict decoding stops at line breaks and spaces, so they are removed first.
        base64.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // A certificate is a DER SEQUENCE.
        if (decoded && decoded.decoded.size() > 2 && static_cast<quint8>(decoded.decoded.at(0)) == 0x30)
            certificates << decoded.decoded;
    }
    return certificates;
}

ApiConfig ApiConfig::fromEnvironment() {
    QString baseUrl = environment(kBaseUrlVariable);
    // A variable that is unset or holds only blanks is empty by now and gives the default.
    if (baseUrl.isEmpty())
        baseUrl = QString::fromUtf8(QUORVANE_API_BASE_URL_DEFAULT);
    return fromSettings(baseUrl, environment(kCaFileVariable));
}

ApiConfig ApiConfig::fromSettings(const QString& baseUrl, const QString& caFile) {
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        refuse(kBaseUrlVariable, baseUrl, QStringLiteral("not an absolute URL with a host"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse(kBaseUrlVariable, baseUrl, QStringLiteral("user names, queries and fragments are not allowed"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host()))
            refuse(kBaseUrlVariable, baseUrl,
                   QStringLiteral("plain http is allowed only for loopback hosts; use https"));
    } else if (scheme != QLatin1String("https")) {
        refuse(kBaseUrlVariable, baseUrl, QStringLiteral("the scheme must be https"));
    }

    ApiConfig config;
    QString path = url.path();
    // "/api/v1//" becomes "/api/v1" and "/" becomes empty, so urlFor can append a path that starts
    // with a slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    config.baseUrl = url;
    config.baseUrl.setScheme(scheme);
    config.baseUrl.setPath(path);

    config.socketUrl = config.baseUrl;
    config.socketUrl.setPath({});

    if (!caFile.isEmpty()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            refuse(kCaFileVariable, caFile, file.errorString());
        config.tls.extraCaCertificates = certificatesFromPem(file.readAll());
        // A named file without a usable certificate is an error, not a quiet return to the
        // system's roots alone. One good block is enough to pass.
        if (config.tls.extraCaCertificates.isEmpty())
            refuse(kCaFileVariable, caFile, QStringLiteral("no PEM certificate in the file"));
    }
    return config;
}

QUrl ApiConfig::urlFor(const QString& path) const {
    QUrl url = baseUrl;
    // setPath takes decoded text here, so a "?" or "%" in the path is encoded, not read as a query
    // or an escape.
    url.setPath(baseUrl.path() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    return url;
}
