#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Connections to the client slot per address, on both ports (TCP connections and web socket upgrades): an
// address that has opened more than Limit of them within the last minute without a successful login has
// its further ones closed at once, without a log line each, until its count in the last minute is below
// Limit again. While it refuses an address it reports it once a minute. Ordinary use (a page that retries
// every 10 s, a few browsers behind one address, scripts that log in) never comes near the limit.
class ChurnGuard
{
public:
    static constexpr int Limit = 60;
    // Enough for any real crowd of clients; beyond it the addresses seen longest ago are forgotten first.
    static constexpr int MaxAddresses = 4096;

    // `report` is told each address refused, at most once a minute; `elapsedMs` is a monotonic clock,
    // tests hand in their own.
    explicit ChurnGuard(std::function<void(const QString& address)> report, std::function<qint64()> elapsedMs = {});

    // A connection from the address: counts it and says whether it may reach the slot.
    bool admits(const QString& address);
    // End-to-end tests churn up to a lower limit.
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }
    // A login from the address succeeded: its count starts again.
    void forgive(const QString& address) { m_entries.remove(address); }
    int trackedAddresses() const { return static_cast<int>(m_entries.size()); }

private:
    static constexpr qint64 MinuteMs = 60 * 1000;
    struct Entry
    {
        // The last limit() connections at most: enough to tell whether that many came within a minute.
        QList<qint64> times;
        qint64 lastReport = -MinuteMs;
    };
    void makeRoom(qint64 now);

    std::function<void(const QString&)> m_report;
    std::function<qint64()> m_elapsedMs;
    QHash<QString, Entry> m_entries;
    int m_limit = Limit;
};
