#pragma once

#include "mail/NetworkProbe.h"

// Decides online or offline and the host's addresses for a test.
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

    bool online = false;
    QStringList addresses;
    mutable int lookups = 0;
};
