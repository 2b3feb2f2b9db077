#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The names under which the web port answers. A page of a foreign site can make a browser send its
// requests here under the foreign name (DNS rebinding); such a request names no host of ours and gets
// nothing. IP address literals always count (a rebinding page needs a name, and port forwarding keeps
// working), as do "localhost", the machine's host name, the names of the web certificate, and the names
// the operator lists.
class WebHosts
{
public:
    explicit WebHosts(const QStringList& configuredNames = {});

    void setCertificateNames(const QStringList& names) { m_certificateNames = names; }
    // Whether a Host header names this server.
    bool names(const QByteArray& hostHeader) const;
    // Whether a web socket's Origin is the page of that Host, with the scheme in use.
    static bool sameOrigin(const QString& origin, const QByteArray& hostHeader, bool secure);

private:
    QStringList m_names;
    QStringList m_certificateNames;
};
