#pragma once

#include <QString>

class MainView;
class NetworkProbe;

// Finds whether the machine is online and its own address, shown in status panel 2 (OwnIPPanel) as
// "Own IP: " and the address, or "Offline".
class GetDynamicIPModul
{
public:
    GetDynamicIPModul(const NetworkProbe& probe, MainView& view);

    void UpdateOnlineState();
    bool IsOnline() const;
    bool CheckOnline();
    void ShowOwnIP();
    QString GetLocalHostName() const;
    // The address at the index of the host's list, or the empty text past its end.
    QString GetHostIP(const QString& hostName, int index) const;

    static constexpr int OwnIPPanel = 2;

private:
    const NetworkProbe& m_probe;
    MainView& m_view;
    bool m_online = false;
    bool m_wasOnline = false;
};

// The address part of the panel text, empty when the panel shows none.
QString OwnAddressFromPanel(const QString& panelText);
