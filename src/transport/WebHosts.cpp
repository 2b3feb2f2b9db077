/*
 * Decides whether a Host header names this server and whether an Origin matches it. Both read the
 * header through QUrl in strict mode, so a malformed header is refused.
 */
#include "transport/WebHosts.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

namespace {

// The Host header as a URL's authority, so that "[::1]:35480" and "name:35480" are read alike.
QUrl authority(const QByteArray& hostHeader, const QString& scheme)
{
    QUrl url;
    url.setScheme(scheme);
    url.setAuthority(QString::fromLatin1(hostHeader), QUrl::StrictMode);
    return url;
}

int defaultPort(bool secure)
{
    return secure ? 443 : 80;
}

} // namespace

WebHosts::WebHosts(const QStringList& configuredNames)
    : m_names(configuredNames + QStringList{QStringLiteral("localhost"), QHostInfo::localHostName()})
{
}

bool WebHosts::names(const QByteArray& hostHeader) const
{
    const QUrl url = authority(hostHeader, QStringLiteral("http"));
    // User info, as in name@host, is refused outright.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host();
    // Any IP address literal passes before the name lists are consulted.
    if (!QHostAddress(host).isNull())
        return true;
    return m_names.contains(host, Qt::CaseInsensitive) || m_certificateNames.contains(host, Qt::CaseInsensitive);
}

bool WebHosts::sameOrigin(const QString& origin, const QByteArray& hostHeader, bool secure)
{
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    const QUrl page(origin, QUrl::StrictMode);
    const QUrl host = authority(hostHeader, scheme);
    return page.isValid() && host.isValid() && page.scheme() == scheme && !page.host().isEmpty() &&
           page.host().compare(host.host(), Qt::CaseInsensitive) == 0 &&
           page.port(defaultPort(secure)) == host.port(defaultPort(secure));
}
