/*
 * Tracks whether the machine is online and which address the status panel shows, asking the
 * NetworkProbe for everything. UpdateOnlineState looks the address up only when the state changes
 * from offline to online, and clears it when the machine goes offline. ShowOwnIP prefers a host
 * address that does not begin with "192." and is neither loopback nor link-local, and falls back
 * to the interface scan when there is none.
 */
#include "mail/OwnAddress.h"

#include "platform/NetworkProbe.h"
#include "view/ServerView.h"

#include <QHostAddress>

namespace {

const QString Prefix = QStringLiteral("Own IP: ");
const QString LanPrefix = QStringLiteral("192.");

// Loopback and link-local addresses reach nothing beyond this machine and its cable.
bool isReachableFromOutside(const QString& address)
{
    const QHostAddress host(address);
    return !host.isLoopback() && !host.isLinkLocal();
}

} // namespace

OwnAddress::OwnAddress(const NetworkProbe& probe, ServerView& view) : m_probe(probe), m_view(view) {}

void OwnAddress::UpdateOnlineState()
{
    m_online = IsOnline();
    if (m_online) {
        // The lookup runs only on the change to online, so an address that changes while online is
        // picked up only after going offline and back.
        if (!m_wasOnline)
            ShowOwnIP();
    } else {
        // m_offline stays true until ShowOwnIP finds the machine online again.
        m_offline = true;
        m_address.clear();
        m_view.setStatusPanel(OwnIPPanel, QStringLiteral("Offline"));
    }
    m_wasOnline = m_online;
}

bool OwnAddress::IsOnline() const
{
    return m_probe.isOnline();
}

bool OwnAddress::CheckOnline()
{
    const bool online = IsOnline();
    if (!online)
        m_view.showMessageBox(QStringLiteral("Keine Online Verbindung vorhanden ! Bitte einwählen !"),
                              ServerView::BoxIcon::None);
    return online;
}

void OwnAddress::ShowOwnIP()
{
    if (!CheckOnline())
        return;
    const QString hostName = GetLocalHostName();
    QString ownAddress;
    // Every matching address overwrites the one before, so the last usable host address wins. Each
    // GetHostIP call queries the probe again.
    for (int index = 0;; ++index) {
        const QString address = GetHostIP(hostName, index);
        if (address.isEmpty())
            break;
        if (!address.startsWith(LanPrefix) && isReachableFromOutside(address))
            ownAddress = address;
    }
    if (ownAddress.isEmpty())
        ownAddress = GetInterfaceIP();
    m_offline = false;
    m_address = ownAddress;
    // When no address is found, the panel is left blank, yet m_offline is still cleared.
    m_view.setStatusPanel(OwnIPPanel, ownAddress.isEmpty() ? QString() : Prefix + ownAddress);
}

QString OwnAddress::GetLocalHostName() const
{
    return m_probe.hostName();
}

QString OwnAddress::GetHostIP(const QString& hostName, int index) const
{
    const QStringList addresses = m_probe.hostAddresses(hostName);
    // A negative index, like one past the end, gives the empty text, which ends ShowOwnIP's loop.
    return index >= 0 && index < addresses.size() ? addresses.at(index) : QString();
}

QString OwnAddress::GetInterfaceIP() const
{
    QString lanAddress;
    const QStringList addresses = m_probe.interfaceAddresses();
    for (const QString& address : addresses) {
        if (!isReachableFromOutside(address))
            continue;
        // The first usable address outside "192." returns at once; the first "192." one is kept
        // only as the fallback.
        if (!address.startsWith(LanPrefix))
            return address;
        if (lanAddress.isEmpty())
            lanAddress = address;
    }
    return lanAddress;
}
