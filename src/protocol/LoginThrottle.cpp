#include "protocol/LoginThrottle.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

LoginThrottle::LoginThrottle(std::function<qint64()> elapsedMs) : m_elapsedMs(std::move(elapsedMs))
{
    if (!m_elapsedMs) {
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
    forgetStale(now);
    Entry& entry = m_entries[address];
    ++entry.refusals;
    entry.lastRefusal = now;
    const int beyond = entry.refusals - m_schedule.freeRefusals;
    if (beyond <= 0)
        return 0;
    // 1, 2, 4, ... times the first delay; the shift stays small so nothing overflows.
    const qint64 delay =
        std::min<qint64>(qint64(m_schedule.firstDelayMs) << std::min(beyond - 1, 20), m_schedule.maxDelayMs);
    entry.heldBackUntil = now + delay;
    return static_cast<int>(delay);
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

void LoginThrottle::forgetStale(qint64 now)
{
    m_entries.removeIf([&](const auto& entry) {
        return now - entry.value().lastRefusal >= m_schedule.forgetAfterMs && now >= entry.value().heldBackUntil;
    });
    if (m_entries.size() < MaxAddresses)
        return;
    const auto stalest = std::min_element(m_entries.cbegin(), m_entries.cend(),
                                          [](const Entry& a, const Entry& b) { return a.lastRefusal < b.lastRefusal; });
    m_entries.erase(stalest);
}
