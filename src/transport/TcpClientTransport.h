#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The client socket (sckConnect): it either listens or carries the one connection. While it carries a
// connection nobody listens, so a second client is refused by the system.
class TcpClientTransport : public QObject
{
    Q_OBJECT

public:
    enum State { Closed = 0, Listening = 2, Connected = 7, Closing = 8 };

    // A client that stops reading is dropped once this much waits to be sent; arrivals are taken in
    // pieces of at most this size, so neither direction can make the server's memory grow without bound.
    static constexpr qint64 MaxBufferedBytes = 1 << 20;
    // A peer that vanished without closing is noticed by keepalive probes within about two minutes.
    static constexpr int KeepAliveIdleSeconds = 60;
    static constexpr int KeepAliveIntervalSeconds = 10;
    static constexpr int KeepAliveProbes = 6;

    explicit TcpClientTransport(QObject* parent = nullptr);
    ~TcpClientTransport() override;

    State state() const;
    // Ends listening or the connection; what was sent before has left the socket when this returns.
    void close();
    bool listen(quint16 port, QString* error = nullptr);
    // The port listened on; tests listen on 0 and ask.
    quint16 localPort() const;
    // Takes the pending connection; listening ends.
    void accept();
    QString peerAddress() const;
    // Changes whenever a connection is taken or dropped, so that work begun for one connection can tell
    // that it has gone.
    quint64 connectionId() const { return m_connectionId; }
    // The system's handle of the connection, -1 without one; for checks of its options.
    qintptr connectionDescriptor() const;
    QByteArray takeReceived();
    void send(const QByteArray& bytes);
    // Ends the connection from this side; it is then handled like a close by the peer.
    void hangUp();

signals:
    void connectionRequest();
    void dataArrival();
    void closedByPeer();

private:
    void dropConnection();
    void configureConnection(QTcpSocket* connection);
    // Reports the end of the current connection once, however it was noticed.
    void peerGone();
    // Runs a handler of the connection's signals. A handler may let events run (the login scan, a mail's
    // reply wait), and a close that comes in meanwhile must not delete the socket under the code that
    // returns into it: a dropped socket goes only when none of its handlers is running any more.
    void runHandler(QTcpSocket* connection, const std::function<void()>& handler);
    void dispose(QTcpSocket* connection);

    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_connection;
    quint64 m_connectionId = 0;
    quint64 m_reportedGone = 0;
    QHash<QTcpSocket*, int> m_runningHandlers;
    QSet<QTcpSocket*> m_disposeWhenIdle;
};
