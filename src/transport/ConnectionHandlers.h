#pragma once

#include <QHash>
#include <QSet>

#include <functional>

class QObject;

// Runs the handlers of a connection's signals and deletes a dropped connection only when none of them is
// running any more. A handler may let events run (the login scan, a mail's reply wait), and a close that
// comes in meanwhile must not delete the connection under the code that returns into it.
class ConnectionHandlers
{
public:
    void run(QObject* connection, const std::function<void()>& handler);
    void dispose(QObject* connection);

private:
    QHash<QObject*, int> m_running;
    QSet<QObject*> m_disposeWhenIdle;
};
