#include "transport/WebConnections.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

namespace {

void refuse(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}

} // namespace

void WebConnections::prune()
{
    m_connections.removeIf([](const Connection& connection) { return connection.socket.isNull(); });
}

int WebConnections::count() const
{
    const_cast<WebConnections*>(this)->prune();
    return static_cast<int>(m_connections.size());
}

bool WebConnections::admits() const
{
    return count() < MaxConnections;
}

void WebConnections::adopt(QTcpSocket* socket)
{
    prune();
    socket->setReadBufferSize(MaxUnreadBytes);
    m_connections.append({socket, false});
    // The timer is the sender, so that the web server's disconnecting the socket's signals cannot stop it.
    QTimer::singleShot(m_lifetimeMs, socket, [this, socket] {
        for (const Connection& connection : std::as_const(m_connections)) {
            if (connection.socket == socket && !connection.upgraded)
                socket->abort();
        }
    });
}

void WebConnections::upgraded(const QHostAddress& peer, quint16 port)
{
    for (Connection& connection : m_connections) {
        if (connection.socket && connection.socket->peerPort() == port && connection.socket->peerAddress() == peer)
            connection.upgraded = true;
    }
}

void WebConnections::abortPageConnections()
{
    prune();
    const QList<Connection> connections = m_connections;
    for (const Connection& connection : connections) {
        if (connection.socket && !connection.upgraded)
            connection.socket->abort();
    }
}

PlainWebListener::PlainWebListener(WebConnections& connections, QObject* parent)
    : QTcpServer(parent), m_connections(connections)
{
}

void PlainWebListener::incomingConnection(qintptr descriptor)
{
    if (!m_connections.admits())
        return refuse(descriptor);
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return refuse(descriptor);
    }
    m_connections.adopt(socket);
    addPendingConnection(socket);
}

TlsWebListener::TlsWebListener(WebConnections& connections, QObject* parent)
    : QSslServer(parent), m_connections(connections)
{
    connect(this, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { m_connections.adopt(socket); });
}

void TlsWebListener::incomingConnection(qintptr descriptor)
{
    if (!m_connections.admits())
        return refuse(descriptor);
    QSslServer::incomingConnection(descriptor);
}
