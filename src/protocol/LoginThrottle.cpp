/*
 * Counts login refusals per peer address in a hash, timed by a monotonic millisecond clock that
 * tests may hand in. refused counts one refusal and returns how long its answer waits; isHeldBack
 * tells the caller that the address still waits; answered lifts the hold but keeps the count, and
 * succeeded drops the address. A stale count is reset on the address's next refusal, and a full
 * table is swept or trimmed in makeRoom.
 */
#include "protocol/LoginThrottle.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

LoginThrottle::LoginThrottle(std::function<qint64()> elapsedMs) : m_elapsedMs(std::move(elapsedMs))
{
    if (!m_elapsedMs) {
        // Without a given clock a timer started here is shared by every copy of the lambda, so
        // times count from construction.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_elapsedMs = [clock] { return clock->elapsed(); };
    }
}

bool LoginThrottle::isHeldBack(const QString& address) const
{
    const auto entry = m_entries.constFind(address);
    return entry != m_entries.constEnd() && m_elapsedMs() < entry->heldBackUntil;
}

int LoginThrottle::refused(const QString& address)
{
    const qint64 now = m_elapsedMs();
    auto found = m_entries.find(address);
    // A stale entry is reset in place to zero counts rather than removed.
    if (found != m_entries.end() && isStale(*found, now))
        *found = Entry{};
    if (found == m_entries.end()) {
        const bool roomMade = makeRoom(now);
        // At the hard limit nothing is stored and the delay is that of the first paid refusal:
        // 1000 ms with the defaults, every time.
        if (!roomMade && m_entries.size() >= m_schedule.hardLimit)
            return static_cast<int>(delayAfter(m_schedule.freeRefusals + 1));
        // A newcomer admitted while every known address is a threat starts at freeRefusals, so its
        // first refusal already waits 1000 ms.
        found = m_entries.insert(address, Entry{roomMade ? 0 : m_schedule.freeRefusals});
    }
    Entry& entry = *found;
    ++entry.refusals;
    entry.lastRefusal = now;
    // With the defaults, refusal 4 waits 1000 ms, 5 waits 2000, 6 waits 4000, and from refusal 10
    // on (64000) the cap of 60000 applies.
    const qint64 delay = delayAfter(entry.refusals);
    // A free refusal leaves any earlier hold as it was.
    if (delay > 0)
        entry.heldBackUntil = now + delay;
    return static_cast<int>(delay);
}

qint64 LoginThrottle::delayAfter(int refusals) const
{
    const int beyond = refusals - m_schedule.freeRefusals;
    if (beyond <= 0)
        return 0;
    // 1, 2, 4, ... times the first delay; the shift stays small so nothing overflows.
    return std::min<qint64>(qint64(m_schedule.firstDelayMs) << std::min(beyond - 1, 20), m_schedule.maxDelayMs);
}

void LoginThrottle::answered(const QString& address)
{
    const auto entry = m_entries.find(address);
    if (entry != m_entries.end())
        entry->heldBackUntil = 0;
}

void LoginThrottle::succeeded(const QString& address)
{
    m_entries.remove(address);
}

bool LoginThrottle::isThreat(const Entry& entry, qint64 now) const
{
    return entry.refusals >= m_schedule.freeRefusals || now < entry.heldBackUntil;
}

bool LoginThrottle::isStale(const Entry& entry, qint64 now) const
{
    // Stale needs both: no refusal for forgetAfterMs and no hold still running.
    return now - entry.lastRefusal >= m_schedule.forgetAfterMs && now >= entry.heldBackUntil;
}

bool LoginThrottle::makeRoom(qint64 now)
{
    // Only a full table is swept: a count found stale is reset where it is found.
    if (m_entries.size() < m_schedule.maxAddresses)
        return true;
    m_entries.removeIf([&](const auto& entry) { return isStale(entry.value(), now); });
    if (m_entries.size() < m_schedule.maxAddresses)
        return true;
    // Among non-threats the victim is the fewest refusals, ties broken by the oldest last refusal.
    auto victim = m_entries.end();
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (isThreat(*entry, now))
            continue;
        if (victim == m_entries.end() || entry->refusals < victim->refusals ||
            (entry->refusals == victim->refusals && entry->lastRefusal < victim->lastRefusal))
            victim = entry;
    }
    if (victim == m_entries.end())
        return false;
    m_entries.erase(victim);
    return true;
}
