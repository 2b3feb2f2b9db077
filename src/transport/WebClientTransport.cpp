/*
 * Serves the web page and the web-socket client on one port, over TLS when certificate files are
 * set and over plain HTTP otherwise. takeWebSockets vets each upgraded socket and either offers it
 * or turns it away. At most one socket is pending and at most one is connected. offer wires its
 * signals and emits connectionRequest(), and accept() promotes it and starts the pings. Incoming
 * text messages become Windows-1252 byte messages in m_received, announced through a queued
 * dataArrival(). send() splits outgoing bytes on CRLF into text messages. close() drops the
 * clients at once but closes the port from the event loop, so a listen() in between keeps the port
 * bound.
 */
#include "transport/WebClientTransport.h"

#include "platform/Diagnostics.h"
#include "platform/Windows1252.h"
#include "transport/AddressText.h"
#include "transport/TlsFiles.h"
#include "transport/WebPage.h"

#include <QHttpServer>
#include <QUrl>
#include <QWebSocket>

// The TLS watch exists only when at least one file is named; each change it reports reloads
// through loadTls.
WebClientTransport::WebClientTransport(const QString& certificateFile, const QString& keyFile,
                                       const QStringList& hostNames, QObject* parent)
    : ClientTransport(parent), m_certificateFile(certificateFile), m_keyFile(keyFile), m_hosts(hostNames)
{
    m_http = new QHttpServer(this);
    WebPage::serve(*m_http, m_hosts);
    connect(m_http, &QHttpServer::newWebSocketConnection, this, &WebClientTransport::takeWebSockets);
    connect(&m_ping, &QTimer::timeout, this, &WebClientTransport::keepAlive);
    if (!certificateFile.isEmpty() || !keyFile.isEmpty()) {
        m_tlsWatch = new TlsFileWatch(certificateFile, keyFile, this);
        connect(m_tlsWatch, &TlsFileWatch::changed, this, [this] { loadTls(); });
    }
}

WebClientTransport::~WebClientTransport()
{
    // The web sockets go before the listeners that own their connections.
    qDeleteAll(findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly));
}

// The request time goes to m_connections; the TLS intervals apply only when a watch exists.
void WebClientTransport::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_connections.setRequestTimeMs(timing.requestTimeMs);
    if (m_tlsWatch)
        m_tlsWatch->setIntervals(timing.tlsRetryMs, timing.tlsSettleMs);
}

// A held connection in any socket state other than connected reads as Closing. Without one,
// Listening means accepting, even though the port can stay bound after standBy or a close that is
// still queued.
WebClientTransport::State WebClientTransport::state() const
{
    if (m_connection)
        return m_connection->state() == QAbstractSocket::ConnectedState ? State::Connected : State::Closing;
    return m_accepting ? State::Listening : State::Closed;
}

// A note that repeats the previous one is dropped: a certificate that fails every retry is logged
// once, until a different note comes. Only forTheLog notes are emitted as notice.
void WebClientTransport::note(const QString& text, bool forTheLog)
{
    // Once per change: the port is listened on again after every client, and the files tried every minute.
    if (text == m_lastNote)
        return;
    m_lastNote = text;
    qCWarning(lcWeb).noquote() << text;
    if (forTheLog)
        emit notice(text);
}

// The same listener object is bound again after closePort, so it is handed to m_http only the
// first time.
bool WebClientTransport::bindPort(QTcpServer& listener, QString* error)
{
    // IPv4 as the TCP transport, so that the log shows every client's address in one form.
    if (!listener.listen(QHostAddress::AnyIPv4, m_port)) {
        if (error)
            *error = QStringLiteral("web port %1: %2").arg(m_port).arg(listener.errorString());
        return false;
    }
    if (!m_http->servers().contains(&listener))
        m_http->bind(&listener);
    m_listener = &listener;
    return true;
}

// Only a failed bind returns false. A certificate that cannot be loaded is noted and still returns
// true.
bool WebClientTransport::loadTls(QString* error)
{
    if (!m_hosting)
        return true;
    QString problem;
    std::optional<QSslConfiguration> tls;
    if (m_certificateFile.isEmpty() || m_keyFile.isEmpty())
        problem = QStringLiteral("Certificate and Key of [Web] in Config.ini must both be set");
    else
        tls = TlsFiles::serverConfiguration(m_certificateFile, m_keyFile, &problem);
    if (!tls) {
        // Never plain instead: a listening port keeps the certificate it has.
        note((portListening() ? QStringLiteral("web client certificate not renewed: ")
                              : QStringLiteral("web client not served over HTTPS: ")) +
                 problem,
             true);
        return true;
    }
    // The listener is created once and reused, and a renewal sets its new configuration while the
    // port stays bound.
    if (!m_tlsListener)
        m_tlsListener = new TlsWebListener(m_connections, this);
    m_tlsListener->setSslConfiguration(*tls);
    m_hosts.setCertificateNames(TlsFiles::certificateNames(*tls));
    QString bindError;
    // A port that already listens is not bound again; only the first load binds it.
    if (!portListening() && !bindPort(*m_tlsListener, &bindError)) {
        note(QStringLiteral("web client not served over HTTPS: ") + bindError, true);
        if (error)
            *error = bindError;
        return false;
    }
    // m_lastNote is non-empty only after an earlier note, such as a failed load, so a recovery is
    // logged and a first success is not.
    if (!m_lastNote.isEmpty())
        note(QStringLiteral("web client served over HTTPS"), true);
    return true;
}

bool WebClientTransport::listen(quint16 port, QString* error)
{
    dropClients();
    m_portClosing = false;
    // m_portClosing was cleared above, which cancels a queued closePort. A port of 0, the
    // requested port or the bound one keeps the bound port, so a listen after a client leaves only
    // accepts again.
    if (m_hosting && (port == 0 || port == m_port || port == localPort())) {
        m_accepting = true;
        return true;
    }
    // Any other port first gives up the old one.
    closePort();
    m_port = port;
    m_hosting = true;
    if (wantsTls()) {
        m_tlsWatch->start();
        if (!loadTls(error)) {
            closePort();
            return false;
        }
    } else {
        note(QStringLiteral("the web client is served over plain HTTP; set Certificate and Key of [Web] in "
                            "Config.ini for HTTPS"),
             false);
        if (!m_plainListener)
            m_plainListener = new PlainWebListener(m_connections, this);
        if (!bindPort(*m_plainListener, error)) {
            closePort();
            return false;
        }
    }
    m_accepting = true;
    return true;
}

void WebClientTransport::close()
{
    dropClients();
    m_accepting = false;
    if (m_portClosing || !m_hosting)
        return;
    m_portClosing = true;
    // The queued call checks the flag again, because a listen() before it runs clears it and keeps
    // the port.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_portClosing)
                closePort();
        },
        Qt::QueuedConnection);
}

void WebClientTransport::closePort()
{
    m_portClosing = false;
    m_hosting = false;
    m_accepting = false;
    if (m_tlsWatch)
        m_tlsWatch->stop();
    if (m_listener)
        m_listener->close();
    m_listener = nullptr;
    m_connections.abortPageConnections();
}

// The port stays bound and the current connection stays; only a pending socket is turned away.
void WebClientTransport::standBy()
{
    m_accepting = false;
    if (QWebSocket* pending = m_pending) {
        m_pending = nullptr;
        turnAway(pending);
    }
}

quint16 WebClientTransport::localPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

// A page of another site must not drive the room with the browser of someone who can reach the server.
// Clients that are no browsers send no origin.
bool WebClientTransport::fromOwnPage(const QWebSocket& socket) const
{
    // An empty origin passes; any other origin must match the Host header under the scheme
    // secure() gives.
    const QString origin = socket.origin();
    return origin.isEmpty() || WebHosts::sameOrigin(origin, socket.request().rawHeader("Host"), secure());
}

void WebClientTransport::takeWebSockets()
{
    while (m_http->hasPendingWebSocketConnections()) {
        // Ownership leaves the server here; the parent lets the destructor delete the socket.
        QWebSocket* socket = m_http->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        m_connections.upgraded(socket->peerAddress(), socket->peerPort());
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
        // The address check comes first, then the origin and a free slot: only one socket may be
        // pending, and only while accepting with no connection.
        if (!admitsConnectionFrom(addressText(socket->peerAddress()))) {
            socket->abort(); // an address that churns is closed at once and says nothing
            letGo(socket);
        } else if (fromOwnPage(*socket) && m_accepting && !m_pending && !m_connection) {
            offer(socket);
        } else {
            turnAway(socket);
        }
    }
}

void WebClientTransport::turnAway(QWebSocket* socket)
{
    // Told once the web socket has dealt with what came with the upgrade.
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            // A foreign origin gets a policy-violation close; a page of ours gets the busy message
            // before the socket is let go.
            if (!fromOwnPage(*socket))
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("foreign origin"));
            else
                socket->sendTextMessage(busyMessage());
            letGo(socket);
        },
        Qt::QueuedConnection);
}

void WebClientTransport::offer(QWebSocket* socket)
{
    m_pending = socket;
    // Text from the pending socket is kept in m_received too; a delivery for it is queued when the
    // socket is accepted.
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { m_handlers.run(socket, [&] { arrived(socket, message); }); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
        // The protocol is text; whoever sends bytes is no page of ours.
        m_handlers.run(socket, [&] {
            socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text only"));
        });
    });
    // A pong restarts the silence clock only for the accepted connection.
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket == m_connection)
            m_lastHeard.restart();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_handlers.run(socket, [&] {
            if (socket == m_connection) {
                peerGone();
            } else if (socket == m_pending) {
                m_pending = nullptr;
                letGo(socket);
            }
        });
    });
    emit connectionRequest();
}

void WebClientTransport::accept()
{
    // With no pending socket, accept() just ends accepting and drops the old connection.
    QWebSocket* incoming = m_pending;
    m_pending = nullptr;
    m_accepting = false;
    dropConnection();
    if (!incoming)
        return;
    m_connection = incoming;
    nextConnection();
    m_lastHeard.start();
    m_ping.start(m_timing.pingIntervalMs);
    // The old connection was dropped before this test, so only what is still buffered is
    // announced.
    if (!m_received.isEmpty())
        deliverLater();
}

void WebClientTransport::arrived(QWebSocket* socket, const QString& message)
{
    if (socket != m_connection && socket != m_pending)
        return;
    if (socket == m_connection)
        m_lastHeard.restart();
    if (message.isEmpty())
        return; // no arrival at all over TCP
    const QByteArray bytes = Windows1252::encode(message);
    // Total buffered bytes are bounded across all queued messages. The message that would pass the
    // bound is refused and its sender is cut off: the connection by hangUp, a pending socket by
    // abort.
    if (m_receivedBytes + bytes.size() > MaxBufferedBytes) {
        if (socket == m_connection)
            hangUp();
        else
            socket->abort();
        return;
    }
    m_received.append(bytes);
    m_receivedBytes += bytes.size();
    if (socket == m_connection)
        deliverLater();
}

void WebClientTransport::deliverLater()
{
    // From the event loop: the interpreter may wait for a mail, and the web socket must not be inside its
    // own signal, with its connection liable to go, while it does. The socket is kept until it returns.
    QMetaObject::invokeMethod(
        this,
        [this, socket = m_connection] {
            // A connection dropped or replaced before this call runs gets no dataArrival.
            if (socket && socket == m_connection)
                m_handlers.run(socket, [this] { emit dataArrival(); });
        },
        Qt::QueuedConnection);
}

QString WebClientTransport::peerAddress() const
{
    if (!m_connection)
        return {};
    return addressText(m_connection->peerAddress());
}

QByteArray WebClientTransport::takeReceived()
{
    if (m_received.isEmpty())
        return {};
    // Each call returns one stored message, oldest first; the caller calls again for more.
    const QByteArray oldest = m_received.takeFirst();
    m_receivedBytes -= oldest.size();
    return oldest;
}

void WebClientTransport::send(const QByteArray& bytes)
{
    if (state() != State::Connected)
        return;
    m_unsentLine += bytes;
    qsizetype end;
    // Each CRLF-terminated line becomes one text message without its CRLF. "AB\r\nC" sends "AB"
    // and keeps "C" for the next call.
    while ((end = m_unsentLine.indexOf("\r\n")) >= 0) {
        m_connection->sendTextMessage(Windows1252::decode(m_unsentLine.left(end)));
        m_unsentLine.remove(0, end + 2);
    }
    // A browser that does not read is closed by the bound of its connection (WebConnections).
    if (m_unsentLine.size() > MaxMessageBytes)
        hangUp();
}

void WebClientTransport::flush()
{
    if (m_connection)
        m_connection->flush();
}

void WebClientTransport::keepAlive()
{
    if (state() != State::Connected)
        return;
    // Any message or pong restarts m_lastHeard, so only a client silent for silentLimitMs is hung
    // up.
    if (m_lastHeard.hasExpired(m_timing.silentLimitMs))
        hangUp();
    else
        m_connection->ping();
}

void WebClientTransport::peerGone()
{
    m_ping.stop();
    ClientTransport::peerGone();
}

void WebClientTransport::hangUp()
{
    if (!m_connection)
        return;
    // Its signals are cut first, so the abort's own disconnected reaches none of the handlers here
    // and peerGone is reported once, later.
    m_connection->disconnect(this);
    m_connection->abort();
    // Reported from the event loop: the sender is in the middle of its own work.
    peerGoneLater();
}

void WebClientTransport::letGo(QWebSocket* socket)
{
    socket->disconnect(this);
    // A socket that is already unconnected is disposed now. Any other socket is disposed once it
    // reports disconnected, after a close handshake that the grace timer cuts short by an abort.
    // That timer is parented to the socket, so it goes with it.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        m_handlers.dispose(socket);
        return;
    }
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { m_handlers.dispose(socket); });
    socket->flush();
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    QTimer::singleShot(m_timing.closeGraceMs, socket, [socket] { socket->abort(); });
}

void WebClientTransport::clearBuffers()
{
    m_received.clear();
    m_receivedBytes = 0;
    m_unsentLine.clear();
}

void WebClientTransport::dropConnection()
{
    m_ping.stop();
    if (!m_connection)
        return;
    // The buffers are emptied, so the next client never sees the last one's input or unsent
    // output.
    clearBuffers();
    QWebSocket* connection = m_connection;
    m_connection = nullptr;
    nextConnection();
    letGo(connection);
}

void WebClientTransport::dropClients()
{
    if (QWebSocket* pending = m_pending) {
        m_pending = nullptr;
        // A pending socket is aborted without a close handshake.
        pending->abort();
        letGo(pending);
    }
    dropConnection();
    // dropConnection clears nothing without a connection, so messages buffered from a pending
    // socket are cleared here.
    clearBuffers();
}
