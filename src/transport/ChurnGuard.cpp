/*
 * Implements the per-address churn count: each address keeps the times of its latest connections.
 * A connection is admitted while fewer than limit() of them fall within the last minute.
 */
#include "transport/ChurnGuard.h"

#include <QElapsedTimer>

#include <algorithm>

ChurnGuard::ChurnGuard(std::function<void(const QString&)> report, std::function<qint64()> elapsedMs)
    : m_report(std::move(report)), m_elapsedMs(std::move(elapsedMs))
{
    if (!m_elapsedMs) {
        // Shared, so the copied lambda keeps the timer alive; it counts from the moment the guard
        // is built.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_elapsedMs = [clock] { return clock->elapsed(); };
    }
}

bool ChurnGuard::admits(const QString& address)
{
    const qint64 now = m_elapsedMs();
    if (!m_entries.contains(address))
        makeRoom(now);
    Entry& entry = m_entries[address];
    entry.times.removeIf([now](qint64 time) { return now - time >= MinuteMs; });
    // Refused connections count too: an address that goes on churning stays refused.
    const bool admitted = entry.times.size() < m_limit;
    // The list is cut back to limit() entries: with limit 60, the 61st time pushes out the oldest.
    entry.times.append(now);
    if (entry.times.size() > m_limit)
        entry.times.removeFirst();
    if (!admitted && now - entry.lastReport >= MinuteMs) {
        entry.lastReport = now;
        m_report(address);
    }
    return admitted;
}

void ChurnGuard::makeRoom(qint64 now)
{
    if (m_entries.size() < MaxAddresses)
        return;
    // Drops idle addresses first; only a still-full table loses the address whose newest
    // connection is oldest.
    m_entries.removeIf([now](const auto& entry) { return now - entry.value().times.constLast() >= MinuteMs; });
    if (m_entries.size() < MaxAddresses)
        return;
    const auto stalest = std::min_element(m_entries.cbegin(), m_entries.cend(), [](const Entry& a, const Entry& b) {
        return a.times.constLast() < b.times.constLast();
    });
    m_entries.erase(stalest);
}
