/*
 * Tracks through the network probe whether the machine is online and writes the result into the
 * view's own-address panel: "Offline", or the prefix followed by one of the host's addresses.
 * OwnAddressFromPanel reads that address back out of the panel text.
 */
#include "mail/GetDynamicIPModul.h"

#include "mail/NetworkProbe.h"
#include "shell/MainView.h"

namespace {

const QString Prefix = QStringLiteral("Own IP: ");

} // namespace

GetDynamicIPModul::GetDynamicIPModul(const NetworkProbe& probe, MainView& view) : m_probe(probe), m_view(view) {}

void GetDynamicIPModul::UpdateOnlineState()
{
    m_online = IsOnline();
    if (m_online) {
        // Addresses are only looked up on the change from offline to online; staying online leaves
        // the panel as it is.
        if (!m_wasOnline)
            ShowOwnIP();
    } else {
        m_view.setStatusPanel(OwnIPPanel, QStringLiteral("Offline"));
    }
    m_wasOnline = m_online;
}

bool GetDynamicIPModul::IsOnline() const
{
    return m_probe.isOnline();
}

bool GetDynamicIPModul::CheckOnline()
{
    const bool online = IsOnline();
    if (!online)
        m_view.showMessageBox(QStringLiteral("Keine Online Verbindung vorhanden ! Bitte einwählen !"),
                              MainView::BoxIcon::None);
    return online;
}

void GetDynamicIPModul::ShowOwnIP()
{
    if (!CheckOnline())
        return;
    const QString hostName = GetLocalHostName();
    // Each index asks the probe for the whole list again, and the loop ends at the first empty
    // result. Every address not starting with "192." overwrites the panel, so the last such
    // address stays; if none qualifies, the panel keeps its former text.
    for (int index = 0;; ++index) {
        const QString address = GetHostIP(hostName, index);
        if (address.isEmpty())
            break;
        if (!address.startsWith(QStringLiteral("192.")))
            m_view.setStatusPanel(OwnIPPanel, Prefix + address);
    }
}

QString GetDynamicIPModul::GetLocalHostName() const
{
    return m_probe.hostName();
}

QString GetDynamicIPModul::GetHostIP(const QString& hostName, int index) const
{
    const QStringList addresses = m_probe.hostAddresses(hostName);
    return index >= 0 && index < addresses.size() ? addresses.at(index) : QString();
}

QString OwnAddressFromPanel(const QString& panelText)
{
    return panelText.startsWith(Prefix) ? panelText.mid(Prefix.size()) : QString();
}
