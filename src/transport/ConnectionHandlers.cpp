/*
 * Counts running handlers per connection, nested runs included, and delays the deleteLater of a
 * disposed connection until that count drops to zero.
 */
#include "transport/ConnectionHandlers.h"

#include <QObject>

void ConnectionHandlers::run(QObject* connection, const std::function<void()>& handler)
{
    ++m_running[connection];
    handler();
    if (--m_running[connection] > 0)
        return;
    m_running.remove(connection);
    if (m_disposeWhenIdle.remove(connection))
        connection->deleteLater();
}

void ConnectionHandlers::dispose(QObject* connection)
{
    if (m_running.contains(connection))
        m_disposeWhenIdle.insert(connection);
    else
        connection->deleteLater();
}
