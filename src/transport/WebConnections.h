#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The connections of the web port, page requests, TLS handshakes and web sockets alike: at most
// MaxConnections at a time and MaxPerAddress from one address, so that one address never takes the page
// from another (a page load opens up to five, and two people behind one NAT address both get it). Each
// holds at most MaxUnreadBytes unread and MaxQueuedBytes waiting to be sent (answers, pongs, close frames,
// lines); one over that bound is read no further and closed. One that is no web socket ends when it has
// sent no complete request for the request time.
class WebConnections
{
public:
    static constexpr int MaxConnections = 48;
    static constexpr int MaxPerAddress = 12;
    static constexpr qint64 MaxUnreadBytes = 64 * 1024;
    static constexpr qint64 MaxQueuedBytes = 1 << 20;
    static constexpr int DefaultRequestTimeMs = 10000;

    void setRequestTimeMs(int milliseconds) { m_requestTimeMs = milliseconds; }
    bool admits(const QHostAddress& peer) const;
    // Counts the connection and starts its request time.
    void adopt(QTcpSocket* socket);
    // The server answers a request of the connection: its request time starts again.
    void answered(const QTcpSocket* socket);
    // The connection from that peer address and port carries a web socket now, which bounds its time itself.
    void upgraded(const QHostAddress& peer, quint16 port);
    // Ends every connection that is no web socket.
    void abortPageConnections();
    int count() const;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        QPointer<QTimer> requestTime;
        bool upgraded = false;
    };
    void prune();

    mutable QList<Connection> m_connections;
    int m_requestTimeMs = DefaultRequestTimeMs;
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

// The web port with TLS: a connection counts from the start of its handshake, and is handed to the web
// server once it is encrypted.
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
