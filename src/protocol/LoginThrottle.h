#pragma once

#include <QHash>
#include <QString>

#include <functional>

// Slows down password guessing, per peer address and across connections: the first refusals are answered
// at once, each further one only after a delay that doubles up to a limit. While an address waits for its
// answer, what it sends counts as no attempt. A successful login clears the address's count; a count
// without a new refusal for a while is forgotten.
class LoginThrottle
{
public:
    struct Schedule
    {
        int freeRefusals = 3;
        int firstDelayMs = 1000;
        int maxDelayMs = 60000;
        qint64 forgetAfterMs = 15 * 60 * 1000;
        // Enough for any real crowd of clients. Beyond it an address that is no threat yet (fewer refusals
        // than the free ones, no hold) is forgotten, the lowest count first, then the stalest: a guesser who
        // cycles through many addresses never wipes out its own holds. When every address known is a threat,
        // a new one starts as if it had used up its free refusals, and the table grows up to hardLimit; beyond
        // that a new address is not remembered and is answered as such a newcomer each time.
        int maxAddresses = 4096;
        int hardLimit = 16 * 4096;
    };
    // `elapsedMs` is a monotonic clock; tests hand in their own.
    explicit LoginThrottle(std::function<qint64()> elapsedMs = {});

    void setSchedule(const Schedule& schedule) { m_schedule = schedule; }
    const Schedule& schedule() const { return m_schedule; }

    // The address waits for the answer to its last refusal.
    bool isHeldBack(const QString& address) const;
    // Counts a refusal; returns how long its answer waits (0: at once).
    int refused(const QString& address);
    // The held-back answer has gone out: what the address sends from now on is an attempt again.
    void answered(const QString& address);
    void succeeded(const QString& address);
    int trackedAddresses() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry
    {
        int refusals = 0;
        qint64 lastRefusal = 0;
        qint64 heldBackUntil = 0;
    };
    bool isStale(const Entry& entry, qint64 now) const;
    bool isThreat(const Entry& entry, qint64 now) const;
    // Makes room for a new address; false when every address known is a threat.
    bool makeRoom(qint64 now);
    qint64 delayAfter(int refusals) const;

    std::function<qint64()> m_elapsedMs;
    Schedule m_schedule;
    QHash<QString, Entry> m_entries;
};
