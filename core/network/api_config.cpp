#include "core/network/api_config.h"

#include <QFile>
#include <QHostAddress>
#include <QSslSocket>

#ifndef QUORVANE_API_BASE_URL_DEFAULT
#define QUORVANE_API_BASE_URL_DEFAULT "https://api.quorvane.example/api/v1"
#endif

namespace {

QString environment(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

[[noreturn]] void refuse(const char* setting, const QString& value, const QString& why) {
    throw ApiConfigError(
        QStringLiteral("%1=\"%2\" cannot be used: %3").arg(QString::fromLatin1(setting), value, why).toStdString());
}

} // namespace

bool ApiConfig::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

ApiConfig ApiConfig::fromEnvironment() {
    QString baseUrl = environment(kBaseUrlVariable);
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
        config.extraCaCertificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (config.extraCaCertificates.isEmpty())
            refuse(kCaFileVariable, caFile, QStringLiteral("no PEM certificate in the file"));
    }
    return config;
}

QSslConfiguration ApiConfig::sslConfiguration() const {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!extraCaCertificates.isEmpty()) {
        auto roots = ssl.caCertificates();
        roots += extraCaCertificates;
        ssl.setCaCertificates(roots);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return ssl;
}

QUrl ApiConfig::urlFor(const QString& path) const {
    QUrl url = baseUrl;
    url.setPath(baseUrl.path() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    return url;
}
