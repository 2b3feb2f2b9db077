/*
 * Answers network questions from Qt's interface list and its resolver, keeping only IPv4
 * addresses; isOnline is built on interfaceAddresses.
 */
#include "platform/NetworkProbe.h"

#include <QHostInfo>
#include <QNetworkInterface>

bool NetworkProbe::isOnline() const
{
    // Online means at least one IPv4 address on an interface that is up, running and not loopback,
    // so a machine with only IPv6 counts as offline.
    return !interfaceAddresses().isEmpty();
}

QString NetworkProbe::hostName() const
{
    return QHostInfo::localHostName().trimmed();
}

QStringList NetworkProbe::hostAddresses(const QString& hostName) const
{
    QStringList addresses;
    // fromName blocks until the lookup ends; a failed lookup has no addresses, so the list comes
    // back empty.
    const QHostInfo info = QHostInfo::fromName(hostName);
    const auto found = info.addresses();
    for (const QHostAddress& address : found) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address.toString());
    }
    return addresses;
}

QStringList NetworkProbe::interfaceAddresses() const
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // An interface must be both up and running, so a configured interface whose link is down
        // is skipped.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip().toString());
        }
    }
    return addresses;
}
