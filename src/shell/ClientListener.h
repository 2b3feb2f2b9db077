#pragma once

#include <QObject>
#include <QString>

class RoomServer;

// Hosting on the client port and the three events of the client socket: connection request, data
// arrival, close by the peer. One client at a time; while it is connected nobody listens.
class ClientListener : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 ClientPort = 35400;

    explicit ClientListener(RoomServer& server, QObject* parent = nullptr);

    // cmdHost pressed: start or stop hosting.
    void cmdHost_Click();
    void StartHosting();
    bool hosting() const { return m_hosting; }

    // Tests listen on a port of their own (0 picks a free one, kept afterwards) so that they can run side
    // by side.
    void setPort(quint16 port) { m_port = port; }
    quint16 listeningPort() const;

private:
    void connectionRequest();
    void dataArrival();
    void closedByPeer();
    // Listens without the notices of StartHosting; false after telling the operator why not.
    bool listen();

    RoomServer& m_server;
    quint16 m_port = ClientPort;
    bool m_hosting = false;
};
