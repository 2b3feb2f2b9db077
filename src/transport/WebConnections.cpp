#include "transport/WebConnections.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <type_traits>

#include <unistd.h>

namespace {

// A socket of the web port that keeps no more than MaxQueuedBytes waiting to be sent, whoever writes to
// it: the web server's answers, the web socket's pongs, close frames and lines.
template <class Socket> class BoundedSocket : public Socket
{
public:
    BoundedSocket(WebConnections& connections, QObject* parent) : Socket(parent), m_connections(connections) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_overflowing)
            return size; // on its way out: nothing more is kept
        if (queued() + size > WebConnections::MaxQueuedBytes) {
            m_overflowing = true;
            // From the event loop, so that a writer in the middle of its answers meets no closed device.
            QMetaObject::invokeMethod(this, &QAbstractSocket::abort, Qt::QueuedConnection);
            return size;
        }
        m_connections.answered(this);
        return Socket::writeData(data, size);
    }

private:
    qint64 queued() const
    {
        if constexpr (std::is_base_of_v<QSslSocket, Socket>)
            return this->bytesToWrite() + this->encryptedBytesToWrite();
        else
            return this->bytesToWrite();
    }

    WebConnections& m_connections;
    bool m_overflowing = false;
};

// The connection behind the descriptor when the port has room for it; none when it has been turned away.
template <class Socket> Socket* admit(WebConnections& connections, qintptr descriptor, QObject* parent)
{
    auto* socket = new BoundedSocket<Socket>(connections, parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return nullptr;
    }
    if (!connections.admits(socket->peerAddress())) {
        delete socket; // closes the connection at once
        return nullptr;
    }
    connections.adopt(socket);
    return socket;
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

bool WebConnections::admits(const QHostAddress& peer) const
{
    if (count() >= MaxConnections)
        return false;
    const auto fromPeer = std::count_if(m_connections.cbegin(), m_connections.cend(),
                                        [&peer](const Connection& connection) { return connection.peer == peer; });
    return fromPeer < MaxPerAddress;
}

void WebConnections::adopt(QTcpSocket* socket)
{
    prune();
    socket->setReadBufferSize(MaxUnreadBytes);
    auto* requestTime = new QTimer(socket);
    requestTime->setSingleShot(true);
    // The timer is the sender, so that the web server's disconnecting the socket's signals cannot stop it.
    QObject::connect(requestTime, &QTimer::timeout, socket, [socket] { socket->abort(); });
    requestTime->start(m_requestTimeMs);
    m_connections.append({socket, socket->peerAddress(), requestTime, false});
}

void WebConnections::answered(const QTcpSocket* socket)
{
    for (const Connection& connection : std::as_const(m_connections)) {
        if (connection.socket == socket && !connection.upgraded && connection.requestTime)
            connection.requestTime->start(m_requestTimeMs);
    }
}

void WebConnections::upgraded(const QHostAddress& peer, quint16 port)
{
    for (Connection& connection : m_connections) {
        if (connection.socket && connection.socket->peerPort() == port && connection.peer == peer) {
            connection.upgraded = true;
            if (connection.requestTime)
                connection.requestTime->stop();
        }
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
    if (QTcpSocket* socket = admit<QTcpSocket>(m_connections, descriptor, this))
        addPendingConnection(socket);
}

TlsWebListener::TlsWebListener(WebConnections& connections, QObject* parent)
    : QSslServer(parent), m_connections(connections)
{
}

void TlsWebListener::incomingConnection(qintptr descriptor)
{
    QSslSocket* socket = admit<QSslSocket>(m_connections, descriptor, this);
    if (!socket)
        return;
    socket->setSslConfiguration(sslConfiguration());
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        socket->disconnect(this);
        addPendingConnection(socket);
    });
    // A handshake that fails or is left leaves nothing behind.
    connect(socket, &QAbstractSocket::errorOccurred, this, [socket] { socket->deleteLater(); });
    connect(socket, &QAbstractSocket::disconnected, this, [socket] { socket->deleteLater(); });
    socket->startServerEncryption();
}
