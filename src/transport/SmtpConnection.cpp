/*
 * Wraps a QSslSocket for talking to a mail relay. connectTo or connectEncrypted starts a
 * connection, startEncryption upgrades a plain one, send writes text encoded as Windows-1252, and
 * takeReceived decodes what came back. Socket and TLS errors become one readable failure reason,
 * and the first one wins. close aborts the socket without emitting closedByPeer, while a
 * disconnect by the relay emits it.
 */
#include "transport/SmtpConnection.h"

#include "platform/Windows1252.h"

#include <QNetworkProxy>
#include <QSslCipher>
#include <QSslConfiguration>

namespace {

// The text send gives when no socket error explains why the socket is not connected.
const QString NotConnected =
    QStringLiteral("Wrong protocol or connection state for the requested transaction or request");

} // namespace

SmtpConnection::SmtpConnection(QObject* parent) : QObject(parent)
{
    // Mail goes straight to the relay, whatever proxy the environment names.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QSslSocket::readyRead, this, &SmtpConnection::dataArrival);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &SmtpConnection::noteSocketError);
    connect(&m_socket, &QSslSocket::sslErrors, this, &SmtpConnection::noteSslErrors);
    // m_closing is set only around the abort in close, so the disconnect that abort raises is not
    // reported as the peer's.
    connect(&m_socket, &QSslSocket::disconnected, this, [this] {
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
    // Every other socket state, such as ConnectingState, maps to Connecting.
    default:
        return Connecting;
    }
}

void SmtpConnection::connectTo(const QString& host, quint16 port)
{
    // Clears the previous attempt's reasons, so that the first error of this attempt is the one
    // kept.
    m_lastSocketError.clear();
    m_errorText.clear();
    m_failure.clear();
    m_host = host;
    m_port = port;
    m_socket.connectToHost(host, port);
}

bool SmtpConnection::connectEncrypted(const QString& host, quint16 port, const QString& caFile)
{
    m_lastSocketError.clear();
    m_errorText.clear();
    m_failure.clear();
    m_host = host;
    m_port = port;
    // A CA file that cannot be read stops here, with m_failure set and no connection attempted.
    if (!configureTls(caFile))
        return false;
    m_socket.connectToHostEncrypted(host, port);
    return true;
}

bool SmtpConnection::startEncryption(const QString& caFile)
{
    if (!configureTls(caFile))
        return false;
    m_socket.startClientEncryption();
    return true;
}

bool SmtpConnection::configureTls(const QString& caFile)
{
    // Starts from the default configuration with its system CAs and adds the file's certificates
    // to them rather than replacing them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (own.isEmpty()) {
            m_failure = QStringLiteral("the CA file %1 holds no PEM certificate that can be read").arg(caFile);
            return false;
        }
        configuration.addCaCertificates(own);
    }
    m_socket.setSslConfiguration(configuration);
    // The name is checked against m_host, so the host must be stored before this runs;
    // startEncryption verifies the host of the last connect call.
    m_socket.setPeerVerifyName(m_host);
    return true;
}

QString SmtpConnection::encryptionText() const
{
    const QSslCertificate certificate = m_socket.peerCertificate();
    return QStringLiteral("%1, certificate of %2 verified")
        .arg(m_socket.sessionCipher().protocolString(), certificate.subjectDisplayName());
}

void SmtpConnection::noteSocketError(QAbstractSocket::SocketError error)
{
    m_lastSocketError = m_socket.errorString();
    if (!m_failure.isEmpty())
        return; // the first reason is the one that counts (an untrusted certificate, then the abort)
    // Example: a refused connection gives "no connection to <host>:<port>: connection refused".
    const QString where = QStringLiteral("no connection to %1:%2: ").arg(m_host).arg(m_port);
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        m_failure = where + QStringLiteral("connection refused");
        break;
    case QAbstractSocket::HostNotFoundError:
        m_failure = where + QStringLiteral("host not found");
        break;
    case QAbstractSocket::NetworkError:
        m_failure = where + QStringLiteral("no route (%1)").arg(m_socket.errorString());
        break;
    case QAbstractSocket::SocketTimeoutError:
        m_failure = where + QStringLiteral("time-out");
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        m_failure = QStringLiteral("TLS handshake with %1 failed: %2").arg(m_host, m_socket.errorString());
        break;
    case QAbstractSocket::RemoteHostClosedError:
        m_failure = QStringLiteral("the relay closed the connection");
        break;
    default:
        m_failure =
            QStringLiteral("connection to %1:%2 failed: %3").arg(m_host).arg(m_port).arg(m_socket.errorString());
    }
}

void SmtpConnection::noteSslErrors(const QList<QSslError>& errors)
{
    // Nothing is ignored: the socket ends the handshake after this signal.
    if (errors.isEmpty() || !m_failure.isEmpty())
        return;
    // Only the first error is reported. When it names no certificate, the peer's own is used, and
    // "none" when there is none.
    QSslCertificate certificate = errors.first().certificate();
    if (certificate.isNull())
        certificate = m_socket.peerCertificate();
    const QString subject = certificate.isNull() ? QStringLiteral("none") : certificate.subjectDisplayName();
    m_failure = QStringLiteral("certificate of %1 not trusted: %2 (subject: %3)")
                    .arg(m_host, errors.first().errorString(), subject);
}

bool SmtpConnection::send(const QString& text)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        m_errorText = m_lastSocketError.isEmpty() ? NotConnected : m_lastSocketError;
        return false;
    }
    // Written without waiting; the bytes leave once the event loop runs or the socket is flushed.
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
