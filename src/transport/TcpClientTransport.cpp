#include "transport/TcpClientTransport.h"

#include "transport/AddressText.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

TcpClientTransport::TcpClientTransport(QObject* parent) : ClientTransport(parent)
{
    m_server = new QTcpServer(this);
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &TcpClientTransport::takeIncoming);
}

TcpClientTransport::~TcpClientTransport()
{
    dropConnection();
}

TcpClientTransport::State TcpClientTransport::state() const
{
    if (m_connection) {
        switch (m_connection->state()) {
        case QAbstractSocket::ConnectedState:
            return State::Connected;
        default:
            return State::Closing;
        }
    }
    return m_server->isListening() ? State::Listening : State::Closed;
}

void TcpClientTransport::close()
{
    m_server->close();
    if (QTcpSocket* incoming = m_incoming) {
        m_incoming = nullptr;
        incoming->abort();
        incoming->deleteLater();
    }
    dropConnection();
}

bool TcpClientTransport::listen(quint16 port, QString* error)
{
    close();
    if (m_server->listen(QHostAddress::AnyIPv4, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

quint16 TcpClientTransport::localPort() const
{
    return m_server->serverPort();
}

void TcpClientTransport::takeIncoming()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // An address that churns is closed at once and says nothing; whatever else slipped into the
        // backlog behind the one offered is turned away, never left half-open.
        if (!admitsConnectionFrom(addressText(socket->peerAddress())) || m_incoming) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_incoming = socket;
        emit connectionRequest();
    }
}

void TcpClientTransport::accept()
{
    QTcpSocket* incoming = m_incoming;
    m_incoming = nullptr;
    m_server->close();
    dropConnection();
    if (!incoming)
        return;
    m_connection = incoming;
    nextConnection();
    configureConnection(incoming);
    connect(incoming, &QTcpSocket::readyRead, this,
            [this, incoming] { m_handlers.run(incoming, [this] { emit dataArrival(); }); });
    connect(incoming, &QTcpSocket::disconnected, this,
            [this, incoming] { m_handlers.run(incoming, [this] { peerGone(); }); });
    // A connection that fails (keepalive probes unanswered, a reset) ends like one the peer closed.
    connect(incoming, &QTcpSocket::stateChanged, this, [this, incoming](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            m_handlers.run(incoming, [this] { peerGone(); });
    });
}

void TcpClientTransport::configureConnection(QTcpSocket* connection)
{
    connection->setReadBufferSize(MaxBufferedBytes);
    connection->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int descriptor = static_cast<int>(connection->socketDescriptor());
    const int idle = KeepAliveIdleSeconds;
    const int interval = KeepAliveIntervalSeconds;
    const int probes = KeepAliveProbes;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

qintptr TcpClientTransport::connectionDescriptor() const
{
    return m_connection ? m_connection->socketDescriptor() : -1;
}

QString TcpClientTransport::peerAddress() const
{
    if (!m_connection)
        return {};
    return addressText(m_connection->peerAddress());
}

QByteArray TcpClientTransport::takeReceived()
{
    return m_connection ? m_connection->readAll() : QByteArray();
}

void TcpClientTransport::send(const QByteArray& bytes)
{
    if (!m_connection || m_connection->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_connection->bytesToWrite() + bytes.size() > MaxBufferedBytes) {
        hangUp(); // a peer that does not read
        return;
    }
    m_connection->write(bytes);
}

void TcpClientTransport::flush()
{
    if (m_connection)
        m_connection->flush();
}

void TcpClientTransport::hangUp()
{
    if (!m_connection)
        return;
    m_connection->disconnect(this);
    m_connection->abort();
    // Reported from the event loop: the sender is in the middle of its own work.
    peerGoneLater();
}

void TcpClientTransport::dropConnection()
{
    if (!m_connection)
        return;
    QTcpSocket* connection = m_connection;
    m_connection = nullptr;
    nextConnection();
    connection->disconnect(this);
    if (connection->state() == QAbstractSocket::ConnectedState) {
        // Hand what is still queued to the system before the socket goes.
        while (connection->bytesToWrite() > 0 && connection->waitForBytesWritten(1000)) {
        }
        // End our direction first: the peer reads everything sent, then the end of the stream, and no
        // unread input of ours can turn the close into a reset that discards it.
        ::shutdown(static_cast<int>(connection->socketDescriptor()), SHUT_WR);
        while (connection->waitForReadyRead(0))
            connection->readAll();
    }
    connection->abort();
    m_handlers.dispose(connection);
}
