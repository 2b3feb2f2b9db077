#pragma once

#include "transport/ClientTransport.h"

// The one client slot over two transports (TCP and the web): it listens on both, and the first connection
// request takes the slot; the other transport then stands by until the slot is free again (the TCP port
// closes, the web port goes on serving the page and tells a browser the room is in use). Above it,
// the listener, the session and the interpreter see one client, wherever it came from.
class SharedClientSlot : public ClientTransport
{
    Q_OBJECT

public:
    // The second transport listens on secondPort; 0 lets the system pick one, which is kept afterwards.
    SharedClientSlot(ClientTransport& first, ClientTransport& second, quint16 secondPort, QObject* parent = nullptr);

    State state() const override;
    void close() override;
    // Both or neither: a port the operator asked for must not silently stay shut.
    bool listen(quint16 port, QString* error = nullptr) override;
    // The first transport's port.
    quint16 localPort() const override;
    quint16 secondPort() const { return m_secondPort; }
    void accept() override;
    QString peerAddress() const override;
    quint64 connectionId() const override;
    QByteArray takeReceived() override;
    void send(const QByteArray& bytes) override;
    void flush() override;
    void hangUp() override;

private:
    void join(ClientTransport& transport);
    ClientTransport& other(const ClientTransport& transport) const;

    ClientTransport& m_first;
    ClientTransport& m_second;
    quint16 m_secondPort;
    ClientTransport* m_requester = nullptr;
    ClientTransport* m_owner = nullptr;
    // The two transports count their connections each; this keeps the slot's count apart from theirs.
    quint64 m_takings = 0;
};
