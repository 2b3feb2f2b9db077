#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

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

// A loopback address on which nothing listens on the mail port: the relay refuses at once.
inline QString refusingRelay()
{
    for (const QHostAddress& candidate : loopbackCandidates()) {
        QTcpServer probe;
        if (probe.listen(candidate, 25))
            return candidate.toString();
    }
    return {};
}
