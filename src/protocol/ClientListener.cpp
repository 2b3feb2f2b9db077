/*
 * Runs the single client slot: it listens on the client port, accepts a connecting peer, hands
 * each decoded arrival to the interpreter, and listens again once the peer closes. The transport's
 * three signals drive it, and the session's state tells closedByPeer whether a user was logged in.
 * Two timers share the work: a single-shot login deadline hangs up a connection that has not
 * logged in in time, and a repeating relisten timer retries a port that another program took while
 * a client was connected. m_hosting records that hosting is on, even while the port cannot be had.
 */
#include "protocol/ClientListener.h"

#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "platform/Windows1252.h"
#include "protocol/ClientInterpreter.h"
#include "session/ClientSession.h"
#include "transport/ClientTransport.h"
#include "users/PasswordScrambler.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <limits>

ClientListener::ClientListener(ClientTransport& transport, ClientSession& session, ClientInterpreter& interpreter,
                               const IniFile& ini, ActionLog& log, ServerView& view, QObject* parent)
    : QObject(parent), m_transport(transport), m_session(session), m_interpreter(interpreter), m_ini(ini), m_log(log),
      m_view(view)
{
    connect(&m_transport, &ClientTransport::connectionRequest, this, &ClientListener::connectionRequest);
    connect(&m_transport, &ClientTransport::dataArrival, this, &ClientListener::dataArrival);
    connect(&m_transport, &ClientTransport::closedByPeer, this, &ClientListener::closedByPeer);
    m_loginDeadline.setSingleShot(true);
    connect(&m_loginDeadline, &QTimer::timeout, this, &ClientListener::loginDeadlinePassed);
    m_relisten.setInterval(2000);
    connect(&m_relisten, &QTimer::timeout, this, &ClientListener::relistenTick);
}

quint16 ClientListener::listeningPort() const
{
    return m_transport.localPort();
}

bool ClientListener::listen(bool tellWhyNot)
{
    // Every attempt starts from a closed transport, so a retry after a failure or after a peer's
    // close begins from the same point.
    m_transport.close();
    QString error;
    if (m_transport.listen(m_port, &error)) {
        if (m_port == 0)
            m_port = m_transport.localPort(); // a port picked by the system stays the port from now on
        return true;
    }
    if (!tellWhyNot)
        return false;
    // A port held by another program must not read as hosting.
    ShowMessage(m_view, ReplaceUmlauts(QStringLiteral("Int: ") + error), ClientDisplay);
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Attempted to host: ") + error);
    return false;
}

void ClientListener::StartHosting()
{
    m_relisten.stop();
    // On failure listen has already shown and logged the reason; here only the flag and the host
    // picture are turned off.
    if (!listen()) {
        m_hosting = false;
        m_view.setHostPicture(false);
        return;
    }
    announceHosting();
}

void ClientListener::announceHosting()
{
    ShowMessage(m_view, ReplaceUmlauts(QStringLiteral("hosting...")), ClientDisplay);
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("hosting"));
    m_hosting = true;
}

void ClientListener::takePortBack(bool announce)
{
    if (listen()) {
        if (announce)
            announceHosting();
        return;
    }
    // Another program took the port while the client was connected. Hosting goes on, so that the server is not
    // deaf for ever: the display keeps the reason, the log has it once, and the port is tried again.
    m_hosting = true;
    m_view.setHostPicture(true);
    // Each tick calls listen(false), so a port that stays taken adds no further message or log
    // line.
    m_relisten.start();
}

void ClientListener::relistenTick()
{
    if (!listen(false))
        return;
    // The timer stops only once the port is listening again.
    m_relisten.stop();
    announceHosting();
}

void ClientListener::toggleHosting()
{
    if (!m_hosting) {
        StartHosting();
        // The picture and hostingStarted follow only a successful StartHosting, which itself never
        // sets the picture on success.
        if (m_hosting) {
            m_view.setHostPicture(true);
            emit hostingStarted();
        }
        return;
    }
    // A connection held at the login step is sent away like any other: its close ends in the idle state.
    const bool loggedIn = m_session.loggedIn();
    // With the state Anonymous, a peer's close that arrives after this method takes closedByPeer's
    // not-logged-in branch, where m_hosting, false by then, closes the transport instead of
    // listening again.
    if (m_session.state() != ClientSession::State::NoConnection)
        m_session.setState(ClientSession::State::Anonymous);
    QString logText;
    if (loggedIn) {
        m_session.SendToClient(QStringLiteral("[DISCONNECT]"));
        logText = QStringLiteral("Connection closed");
    } else {
        ShowMessage(m_view, QStringLiteral("Host-Mode disabled."), ClientDisplay);
        logText = QStringLiteral("Host-Mode disabled");
    }
    m_log.WriteProtocol(QStringLiteral("Server"), logText);
    m_session.SendToClient(QStringLiteral("[DISCONNECT]"));
    m_view.setHostPicture(false);
    m_hosting = false;
    m_relisten.stop();
    m_view.setClientLed(false);
}

void ClientListener::connectionRequest()
{
    m_transport.accept();
    m_session.setState(ClientSession::State::Anonymous);
    m_log.WriteProtocol(QStringLiteral("Server"),
                        QStringLiteral("Connection Request by Client with IP: ") + m_transport.peerAddress());
    startLoginDeadline();
}

void ClientListener::startLoginDeadline()
{
    m_loginDeadline.stop();
    const QString configured = m_ini.ReadINI(QStringLiteral("LoginTimeout"), QStringLiteral("Config"));
    bool valid = false;
    const qint64 seconds = configured.trimmed().toLongLong(&valid);
    // Worked values: LoginTimeout "45" gives 45 * 1000 = 45000 ms; "abc" or "-5" falls back to 30
    // * 1000 = 30000 ms; "0" gives 0 and no deadline.
    const qint64 timeout = (valid && seconds >= 0 ? seconds : DefaultLoginTimeoutSeconds) * m_secondMs;
    if (timeout == 0)
        return;
    // The connection id is kept so that a deadline firing after this peer left and another arrived
    // cannot hang up the newcomer.
    m_deadlineConnection = m_transport.connectionId();
    // QTimer takes an int of milliseconds, so a huge configured value is clamped to the largest
    // int.
    m_loginDeadline.start(static_cast<int>(qMin<qint64>(timeout, std::numeric_limits<int>::max())));
}

void ClientListener::loginDeadlinePassed()
{
    // A peer that logged in before the deadline, or a connection that has since changed, is left
    // alone.
    if (!m_session.loggedIn() && m_transport.connectionId() == m_deadlineConnection)
        m_transport.hangUp();
}

void ClientListener::dataArrival()
{
    // Data that came in while an arrival was being interpreted raises no event of its own: take it too.
    const quint64 connection = m_transport.connectionId();
    // The loop ends on an empty take, or once interpreting changed the connection id; bytes taken
    // in that last step are not interpreted.
    for (QByteArray received = m_transport.takeReceived();
         !received.isEmpty() && m_transport.connectionId() == connection; received = m_transport.takeReceived())
        m_interpreter.InterpretClientMessage(Windows1252::decode(received));
}

void ClientListener::closedByPeer()
{
    const ClientSession::State state = m_session.state();
    // A connection held at the login step is logged and handled as a logged-in user's logoff.
    if (state == ClientSession::State::LoggedIn || state == ClientSession::State::HeldAtLogin) {
        m_log.WriteProtocol(QStringLiteral("Client"),
                            QStringLiteral("User ") + m_session.userName() + QStringLiteral(" logged off"));
        takePortBack(true);
    } else {
        ShowMessage(m_view, QStringLiteral("Disconnected"), ClientDisplay);
        m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Disconnect"));
        // A client that leaves without logging in must not leave the server deaf.
        if (m_hosting) {
            takePortBack(false);
        } else {
            m_transport.close();
            m_view.setHostPicture(false);
        }
    }
    // Both branches end in the same idle caption, state and LED.
    m_view.setClientFrameCaption(QStringLiteral("Client Messages "));
    m_session.setState(ClientSession::State::NoConnection);
    m_view.setClientLed(false);
}
