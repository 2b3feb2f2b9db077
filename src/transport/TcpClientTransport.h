#pragma once

#include "transport/ClientTransport.h"
#include "transport/ConnectionHandlers.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// The client transport over TCP. While it carries a connection nobody listens, so a second client is
// refused by the system.
class TcpClientTransport : public ClientTransport
{
    Q_OBJECT

public:
    // A client that stops reading is dropped once this much waits to be sent; arrivals are taken in
    // pieces of at most this size, so neither direction can make the server's memory grow without bound.
    static constexpr qint64 MaxBufferedBytes = 1 << 20;
    // A peer that vanished without closing is noticed by keepalive probes within about two minutes.
    static constexpr int KeepAliveIdleSeconds = 60;
    static constexpr int KeepAliveIntervalSeconds = 10;
    static constexpr int KeepAliveProbes = 6;

    explicit TcpClientTransport(QObject* parent = nullptr);
    ~TcpClientTransport() override;

    State state() const override;
    // Ends listening or the connection; what was sent before has left the socket when this returns.
    void close() override;
    bool listen(quint16 port, QString* error = nullptr) override;
    // The port listened on; tests listen on 0 and ask.
    quint16 localPort() const override;
    // Takes the pending connection; listening ends.
    void accept() override;
    QString peerAddress() const override;
    // Changes whenever a connection is taken or dropped, so that work begun for one connection can tell
    void flush() override;
    // The system's handle of the connection, -1 without one; for checks of its options.
    qintptr connectionDescriptor() const;
    QByteArray takeReceived() override;
    void send(const QByteArray& bytes) override;
    // Ends the connection from this side; it is then handled like a close by the peer.
    void hangUp() override;

private:
    void takeIncoming();
    void dropConnection();
    void configureConnection(QTcpSocket* connection);

    QTcpServer* m_server = nullptr;
    // The connection offered to the listener, until it accepts it.
    QPointer<QTcpSocket> m_incoming;
    QPointer<QTcpSocket> m_connection;
    ConnectionHandlers m_handlers;
};
