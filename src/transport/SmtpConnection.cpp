#include "transport/SmtpConnection.h"

#include "platform/Windows1252.h"

#include <QNetworkProxy>

namespace {

const QString NotConnected =
    QStringLiteral("Wrong protocol or connection state for the requested transaction or request");

} // namespace

SmtpConnection::SmtpConnection(QObject* parent) : QObject(parent)
{
    // Mail goes straight to the relay, whatever proxy the environment names.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QTcpSocket::readyRead, this, &SmtpConnection::dataArrival);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { m_lastSocketError = m_socket.errorString(); });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closing)
            emit closedByPeer();
    });
}

SmtpConnection::State SmtpConnection::state() const
{
    switch (m_socket.state()) {
    case QAbstractSocket::UnconnectedState:
        return Closed;
    case QAbstractSocket::HostLookupState:
        return ResolvingHost;
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::ClosingState:
        return Closing;
    default:
        return Connecting;
    }
}

void SmtpConnection::connectTo(const QString& host, quint16 port)
{
    m_lastSocketError.clear();
    m_errorText.clear();
    m_socket.connectToHost(host, port);
}

bool SmtpConnection::send(const QString& text)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        m_errorText = m_lastSocketError.isEmpty() ? NotConnected : m_lastSocketError;
        return false;
    }
    m_socket.write(Windows1252::encode(text));
    return true;
}

QString SmtpConnection::takeReceived()
{
    return Windows1252::decode(m_socket.readAll());
}

void SmtpConnection::close()
{
    m_closing = true;
    m_socket.abort();
    m_closing = false;
}
