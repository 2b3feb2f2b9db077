#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QList>

// Loopback addresses for test servers on the fixed SMTP port: 127.0.0.2 to 127.0.0.254, beginning at one
// chosen by the process id, so that tests running side by side seldom try the same one first.
inline QList<QHostAddress> loopbackCandidates(int count = 40)
{
    QList<QHostAddress> candidates;
    const int first = static_cast<int>(QCoreApplication::applicationPid() % 253);
    for (int i = 0; i < count; ++i)
        candidates.append(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + (first + i * 7) % 253)));
    return candidates;
}
