#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace host::media {

// Names the one host that the media room may reach over plain ws:// besides loopback: the address of a test
// or demo network of its own (a network namespace), never a server on a shared network.
inline constexpr const char* kMediaPlainHostVariable = "QUORVANE_MEDIA_PLAIN_HOST";
inline constexpr int kMaxMediaUrlLength = 2048;

// localhost, 127.0.0.0/8 and ::1 (also mapped into IPv6), as a URL keeps them: IPv4 as four decimal numbers
// whatever form it was written in, IPv6 compressed and without brackets.
inline bool isLoopbackMediaHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QString canonical = host;
    if (canonical.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive))
        canonical = canonical.mid(7);
    if (canonical == QLatin1String("::1"))
        return true;
    const QStringList parts = canonical.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool number = false;
        if (part.toUInt(&number) > 255 || !number)
            return false;
    }
    return parts.front() == QLatin1String("127");
}

// Why the media server address `text` cannot be used, or an empty text when it can: wss:// always, plain
// ws:// only to a loopback host or to `plainHost` (by default the value of QUORVANE_MEDIA_PLAIN_HOST), as the
// classroom channel requires of its own address.
inline QString mediaUrlRefusal(const QString& text,
                               const QString& plainHost = qEnvironmentVariable(kMediaPlainHostVariable)) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.size() > kMaxMediaUrlLength || !url.isValid() || url.host().isEmpty())
        return QStringLiteral("The media server address is not a valid URL");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return {};
    if (scheme == QLatin1String("ws")) {
        if (isLoopbackMediaHost(url.host()))
            return {};
        if (!plainHost.isEmpty()) {
            QUrl named;
            named.setHost(plainHost.trimmed());
            if (named.isValid() && !named.host().isEmpty() &&
                named.host().compare(url.host(), Qt::CaseInsensitive) == 0)
                return {};
        }
        return QStringLiteral("The media server address must use wss:// (plain ws:// only to a loopback host)");
    }
    return QStringLiteral("The media server address must use wss://");
}

} // namespace host::media
