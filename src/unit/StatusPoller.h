#pragma once

#include <QString>

class ServerCore;
class QTimer;

// One tick of the status timer: asks the unit for its port byte (and every ninth counted tick for the
// temperature) and reports the decoded state to the logged-in client. A fire report stops the polling.
class StatusPoller
{
public:
    StatusPoller(ServerCore& server, QTimer& tmrStatus);

    void PollUnitStatus();

    // The six port messages of a port-state byte: ports 1 to 4, then 6, then 5.
    static QStringList portMessages(int portState);

private:
    // Only a client that has logged in may read the room's state.
    void sendStatus(const QString& message);
    void reportClockAndTemperature();
    void raiseFireAlert();

    ServerCore& m_server;
    QTimer& m_pollTimer;
};
