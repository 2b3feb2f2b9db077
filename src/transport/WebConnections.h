#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>

class QTcpSocket;

// The connections of the web port, page requests and web sockets alike: at most MaxConnections at a time,
// each holding at most MaxUnreadBytes unread, and one that has not become a web socket ends after its
// lifetime, so that neither idle nor half-sent requests can hold the port.
class WebConnections
{
public:
    static constexpr int MaxConnections = 16;
    static constexpr qint64 MaxUnreadBytes = 64 * 1024;
    static constexpr int DefaultLifetimeMs = 30000;

    void setLifetimeMs(int milliseconds) { m_lifetimeMs = milliseconds; }
    bool admits() const;
    void adopt(QTcpSocket* socket);
    // The connection from that peer address and port carries a web socket now, which bounds it itself.
    void upgraded(const QHostAddress& peer, quint16 port);
    // Ends every connection that is no web socket.
    void abortPageConnections();
    int count() const;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        bool upgraded = false;
    };
    void prune();

    mutable QList<Connection> m_connections;
    int m_lifetimeMs = DefaultLifetimeMs;
};

// The web port without TLS.
class PlainWebListener : public QTcpServer
{
    Q_OBJECT

public:
    PlainWebListener(WebConnections& connections, QObject* parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    WebConnections& m_connections;
};

// The web port with TLS: a connection counts from the start of its handshake.
class TlsWebListener : public QSslServer
{
    Q_OBJECT

public:
    TlsWebListener(WebConnections& connections, QObject* parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    WebConnections& m_connections;
};
