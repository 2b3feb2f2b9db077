#pragma once

#include <QString>
#include <QStringList>

// What the own address detection asks of the machine. Tests replace it to decide online or offline.
class NetworkProbe
{
public:
    virtual ~NetworkProbe() = default;
    // Some interface is up, running, not loopback, and has an IPv4 address.
    virtual bool isOnline() const;
    virtual QString hostName() const;
    // The IPv4 addresses of the host name, in the resolver's order.
    virtual QStringList hostAddresses(const QString& hostName) const;
    // The IPv4 addresses of the interfaces that are up, running and not loopback, in the platform's order.
    virtual QStringList interfaceAddresses() const;
};
