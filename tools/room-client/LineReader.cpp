/*
 * Turns raw reads from a descriptor into line signals. Whenever the notifier reports data,
 * readAvailable reads up to 4096 bytes, appends them to m_pending and emits one lineRead per
 * complete line, dropping a trailing carriage return. End of input or a read error disables the
 * notifier and flushes a partial line. It then emits ended, unless stop was called before.
 */
#include "LineReader.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <unistd.h>
#include <utility>

LineReader::LineReader(int fd, QObject* parent) : QObject(parent), m_fd(fd)
{
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LineReader::readAvailable);
}

void LineReader::stop()
{
    m_stopped = true;
    // Also keeps readAvailable from being called again, so nothing left in m_pending is reported.
    m_notifier->setEnabled(false);
    m_pending.clear();
}

void LineReader::readAvailable()
{
    char buffer[4096];
    const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
    // Interrupted or not-ready reads just wait for the next notification.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        m_notifier->setEnabled(false);
        if (!m_pending.isEmpty())
            Q_EMIT lineRead(QString::fromLocal8Bit(std::exchange(m_pending, {})));
        if (!m_stopped)
            Q_EMIT ended();
        // Marks the reader stopped so that ended is never emitted a second time.
        m_stopped = true;
        return;
    }
    m_pending.append(buffer, count);
    qsizetype end;
    // A receiver may stop the reader in the middle of a piece.
    while (!m_stopped && (end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        Q_EMIT lineRead(QString::fromLocal8Bit(line));
    }
}
