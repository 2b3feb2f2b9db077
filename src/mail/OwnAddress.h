#pragma once

#include <QString>

class ServerView;
class NetworkProbe;

// Finds whether the machine is online and its own address, shown in status panel 2 (OwnIPPanel) as
// "Own IP: " and the address, or "Offline". What the panel shows is kept here for the mail.
class OwnAddress
{
public:
    OwnAddress(const NetworkProbe& probe, ServerView& view);

    void UpdateOnlineState();
    bool IsOnline() const;
    bool CheckOnline();
    void ShowOwnIP();
    QString GetLocalHostName() const;
    // The address at the index of the host's list, or the empty text past its end.
    QString GetHostIP(const QString& hostName, int index) const;
    // When the host name gives no usable address (on Debian it names the loopback): the first address of an
    // interface that is up, outside loopback and link-local; one beginning with "192." only when there is no
    // other, so that a machine on a LAN alone still reports its address.
    QString GetInterfaceIP() const;

    // The panel shows "Offline": the program runs in offline mode.
    bool offline() const { return m_offline; }
    // The address the panel shows; empty when it shows none.
    const QString& address() const { return m_address; }

    static constexpr int OwnIPPanel = 2;

private:
    const NetworkProbe& m_probe;
    ServerView& m_view;
    bool m_online = false;
    bool m_wasOnline = false;
    bool m_offline = false;
    QString m_address;
};
