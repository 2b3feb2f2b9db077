#pragma once

#include "platform/NetworkProbe.h"

// Decides online or offline, the host's addresses and those of its interfaces for a test.
class FakeNetworkProbe : public NetworkProbe
{
public:
    bool isOnline() const override { return online; }
    QString hostName() const override { return QStringLiteral("roomhost"); }
    QStringList hostAddresses(const QString& name) const override
    {
        ++lookups;
        return name == hostName() ? addresses : QStringList();
    }
    QStringList interfaceAddresses() const override
    {
        ++lookups;
        return interfaces;
    }

    bool online = false;
    QStringList addresses;
    QStringList interfaces;
    mutable int lookups = 0;
};
