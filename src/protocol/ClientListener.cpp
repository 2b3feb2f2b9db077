#include "protocol/ClientListener.h"

#include "platform/Windows1252.h"
#include "protocol/ClientInterpreter.h"
#include "server/ServerCore.h"
#include "users/PasswordScrambler.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <limits>

ClientListener::ClientListener(ServerCore& server, QObject* parent) : QObject(parent), m_server(server)
{
    TcpClientTransport& socket = m_server.clientSocket();
    connect(&socket, &TcpClientTransport::connectionRequest, this, &ClientListener::connectionRequest);
    connect(&socket, &TcpClientTransport::dataArrival, this, &ClientListener::dataArrival);
    connect(&socket, &TcpClientTransport::closedByPeer, this, &ClientListener::closedByPeer);
    m_loginDeadline.setSingleShot(true);
    connect(&m_loginDeadline, &QTimer::timeout, this, &ClientListener::loginDeadlinePassed);
}

quint16 ClientListener::listeningPort() const
{
    return m_server.clientSocket().localPort();
}

bool ClientListener::listen()
{
    TcpClientTransport& socket = m_server.clientSocket();
    socket.close();
    QString error;
    if (socket.listen(m_port, &error)) {
        if (m_port == 0)
            m_port = socket.localPort(); // a port picked by the system stays the port from now on
        return true;
    }
    // A port held by another program must not read as hosting.
    ShowMessage(m_server.view(), ReplaceUmlauts(QStringLiteral("Int: ") + error), ClientDisplay);
    m_server.protocol().WriteProtocol(QStringLiteral("Server"), QStringLiteral("Attempted to host: ") + error);
    return false;
}

void ClientListener::StartHosting()
{
    if (!listen()) {
        m_hosting = false;
        m_server.view().setHostPicture(false);
        return;
    }
    ShowMessage(m_server.view(), ReplaceUmlauts(QStringLiteral("hosting...")), ClientDisplay);
    m_server.protocol().WriteProtocol(QStringLiteral("Server"), QStringLiteral("hosting"));
    m_hosting = true;
}

void ClientListener::toggleHosting()
{
    if (!m_hosting) {
        StartHosting();
        if (m_hosting)
            m_server.view().setHostPicture(true);
        return;
    }
    SharedState& state = m_server.state();
    // A connection held at the login step is sent away like any other: its close ends in the idle state.
    state.LoginAnswered = false;
    QString logText;
    if (state.ClientLoggedIn) {
        state.ClientLoggedIn = false;
        m_server.comm().SendToClient(QStringLiteral("[DISCONNECT]"));
        logText = QStringLiteral("Connection closed");
    } else {
        ShowMessage(m_server.view(), QStringLiteral("Host-Mode disabled."), ClientDisplay);
        logText = QStringLiteral("Host-Mode disabled");
    }
    m_server.protocol().WriteProtocol(QStringLiteral("Server"), logText);
    m_server.comm().SendToClient(QStringLiteral("[DISCONNECT]"));
    m_server.view().setHostPicture(false);
    m_hosting = false;
    m_server.view().setClientLed(false);
}

void ClientListener::connectionRequest()
{
    TcpClientTransport& socket = m_server.clientSocket();
    socket.accept();
    m_server.state().LoginAnswered = false;
    m_server.protocol().WriteProtocol(QStringLiteral("Server"),
                                      QStringLiteral("Connection Request by Client with IP: ") + socket.peerAddress());
    startLoginDeadline();
}

void ClientListener::startLoginDeadline()
{
    m_loginDeadline.stop();
    const QString configured = m_server.ini().ReadINI(QStringLiteral("LoginTimeout"), QStringLiteral("Config"));
    bool valid = false;
    const qint64 seconds = configured.trimmed().toLongLong(&valid);
    const qint64 timeout = (valid && seconds >= 0 ? seconds : DefaultLoginTimeoutSeconds) * m_secondMs;
    if (timeout == 0)
        return;
    m_deadlineConnection = m_server.clientSocket().connectionId();
    m_loginDeadline.start(static_cast<int>(qMin<qint64>(timeout, std::numeric_limits<int>::max())));
}

void ClientListener::loginDeadlinePassed()
{
    TcpClientTransport& socket = m_server.clientSocket();
    if (!m_server.state().ClientLoggedIn && socket.connectionId() == m_deadlineConnection)
        socket.hangUp();
}

void ClientListener::dataArrival()
{
    // Data that came in while an arrival was being interpreted raises no event of its own: take it too.
    TcpClientTransport& socket = m_server.clientSocket();
    const quint64 connection = socket.connectionId();
    for (QByteArray received = socket.takeReceived(); !received.isEmpty() && socket.connectionId() == connection;
         received = socket.takeReceived())
        m_server.interpreter().InterpretClientMessage(Windows1252::decode(received));
}

void ClientListener::closedByPeer()
{
    SharedState& state = m_server.state();
    ServerView& view = m_server.view();
    if (state.ClientLoggedIn || state.LoginAnswered) {
        m_server.protocol().WriteProtocol(QStringLiteral("Client"), QStringLiteral("User ") + state.CurrentUserName +
                                                                        QStringLiteral(" logged off"));
        StartHosting();
    } else {
        ShowMessage(view, QStringLiteral("Disconnected"), ClientDisplay);
        m_server.protocol().WriteProtocol(QStringLiteral("Server"), QStringLiteral("Disconnect"));
        // A client that leaves without logging in must not leave the server deaf.
        if (!m_hosting || !listen()) {
            m_server.clientSocket().close();
            m_hosting = false;
            view.setHostPicture(false);
        }
    }
    view.setClientFrameCaption(QStringLiteral("Client Messages "));
    state.ClientLoggedIn = false;
    state.LoginAnswered = false;
    view.setClientLed(false);
}
