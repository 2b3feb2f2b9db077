#include "protocol/ClientInterpreter.h"

#include "protocol/RoomLabels.h"
#include "server/ServerCore.h"
#include "users/PasswordScrambler.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString Authorize = QStringLiteral("[AUTHORIZE]");

struct CommandCharacters
{
    const char16_t* tag;
    const char16_t* first;
    char firstCode;
    const char16_t* second;
    char secondCode;
};

const CommandCharacters Commands[] = {
    {u"[SWITCH1]", u"on", '0', u"off", '1'},    {u"[SWITCH2]", u"on", '2', u"off", '3'},
    {u"[SWITCH3]", u"on", '4', u"off", '5'},    {u"[SWITCH4]", u"on", '6', u"off", '7'},
    {u"[MOTOR1]", u"left", ':', u"right", ';'}, {u"[MOTOR2]", u"left", '9', u"right", '8'},
};

} // namespace

ClientInterpreter::ClientInterpreter(ServerCore& server) : m_server(server) {}

bool ClientInterpreter::isCommandTag(const QString& tag)
{
    for (const CommandCharacters& command : Commands) {
        if (tag == QStringView(command.tag))
            return true;
    }
    return false;
}

int ClientInterpreter::unitCharacterOf(const QString& tag, const QString& argument)
{
    const QString word = argument.toLower();
    for (const CommandCharacters& command : Commands) {
        if (tag != QStringView(command.tag))
            continue;
        if (word == QStringView(command.first))
            return command.firstCode;
        if (word == QStringView(command.second))
            return command.secondCode;
        return -1;
    }
    return -1;
}

void ClientInterpreter::InterpretClientMessage(const QString& text)
{
    if (m_server.state().ClientLoggedIn)
        interpretCommands(text);
    else
        interpretLogin(text);
}

void ClientInterpreter::interpretLogin(const QString& text)
{
    SharedState& state = m_server.state();
    const QString peer = m_server.clientSocket().peerAddress();
    // While the answer to a refusal is held back, whatever the address sends is no new attempt.
    if (m_server.loginThrottle().isHeldBack(peer))
        return;
    if (!text.startsWith(Authorize)) {
        m_server.comm().SendToClient(QStringLiteral("[ERROR]Unknown Command! Login first!"));
        return;
    }
    const QStringList fields = text.mid(Authorize.size()).split(u',');
    const QString name = fields.value(0);
    const bool hasPassword = fields.size() > 1;
    const QString password = fields.value(1);
    UserDirectory& users = m_server.users();
    const quint64 connection = m_server.clientSocket().connectionId();
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        QCoreApplication::processEvents();
        // The connection may have closed, or another arrival logged it in, while events ran.
        if (m_server.clientSocket().connectionId() != connection || state.ClientLoggedIn)
            return;
        state.CurrentUserName = users.GetUserField(UserName, slot);
        if (users.CheckUserEMail(slot, name)) {
            answerLoginDataRequest(slot);
            return;
        }
        if (hasPassword && users.CheckUserLogin(slot, name, password)) {
            acceptLogin();
            return;
        }
    }
    refuseLogin(peer, name);
}

void ClientInterpreter::refuseLogin(const QString& peer, const QString& name)
{
    // A refused connection stays at the login step until it closes.
    m_server.state().LoginAnswered = true;
    m_server.protocol().WriteProtocol(QStringLiteral("Server"), QStringLiteral("Login refused from ") + peer +
                                                                    QStringLiteral(", user: ") +
                                                                    ActionLog::printable(name.left(LoggedNameLimit)));
    const QString refusal = QStringLiteral("[ERROR]Unknown User or Password");
    const int delay = m_server.loginThrottle().refused(peer);
    if (delay == 0) {
        m_server.comm().SendToClient(refusal);
        return;
    }
    // A timer, not a wait: the unit polling and the windows go on meanwhile. The hold ends with the answer,
    // so that an attempt sent as soon as it arrives counts, however early or late the timer fires.
    TcpClientTransport& socket = m_server.clientSocket();
    QTimer::singleShot(delay, Qt::PreciseTimer, &socket,
                       [this, &socket, peer, refusal, connection = socket.connectionId()] {
                           m_server.loginThrottle().answered(peer);
                           if (socket.connectionId() == connection && !m_server.state().ClientLoggedIn)
                               m_server.comm().SendToClient(refusal);
                       });
}

void ClientInterpreter::answerLoginDataRequest(int slot)
{
    // Knowing an address earns the mail, never the room: the connection stays at the login step.
    m_server.state().LoginAnswered = true;
    m_server.comm().SendToClient(QStringLiteral("[MAILER]Sending mail...."));
    ShowMessage(m_server.view(), QStringLiteral("Sending mail...."), ClientDisplay);
    UserDirectory& users = m_server.users();
    TcpClientTransport& socket = m_server.clientSocket();
    // The connection may go while the mail is on its way; a later client must not get its answers.
    const auto toThisConnection = [this, &socket, connection = socket.connectionId()](const QString& line) {
        if (socket.connectionId() == connection)
            m_server.comm().SendToClient(line);
    };
    m_server.mail().SendMailJob(Mailer::LoginDataMail, users.GetUserField(UserEMail, slot),
                                m_server.state().CurrentUserName, users.passwordInClear(slot), toThisConnection);
    toThisConnection(QStringLiteral("[DISCONNECT]Mail sent"));
}

void ClientInterpreter::acceptLogin()
{
    SharedState& state = m_server.state();
    ServerView& view = m_server.view();
    const QString peer = m_server.clientSocket().peerAddress();
    state.ClientLoggedIn = true;
    state.LoginAnswered = false;
    m_server.loginThrottle().succeeded(peer);
    m_server.comm().SendToClient(Authorize);
    view.setClientLed(true);
    view.setClientFrameCaption(QStringLiteral("Client Messages - Connected to ") + peer + QStringLiteral(" (User: ") +
                               state.CurrentUserName + u')');
    ShowMessage(view, ReplaceUmlauts(QStringLiteral("Connected to ") + peer), ClientDisplay);
    SendRoomLabels(m_server.ini(), m_server.comm(), m_server.protocol());
    m_server.protocol().WriteProtocol(QStringLiteral("Server"),
                                      QStringLiteral("User ") + state.CurrentUserName + QStringLiteral(" logged in"));
}

void ClientInterpreter::interpretCommands(const QString& text)
{
    const QString lineEnd = QStringLiteral("\r\n");
    qsizetype position = 0;
    qsizetype end;
    while ((end = text.indexOf(lineEnd, position)) >= 0) {
        const QString line = text.mid(position, end - position);
        const qsizetype bracket = line.indexOf(u']');
        const QString tag = bracket >= 0 ? line.left(bracket + 1) : QString();
        const QString argument = bracket >= 0 ? line.mid(bracket + 1) : line;
        // The display shows this line and what follows it in the arrival.
        QString shown = text.mid(position, DisplayedTextLimit);
        int display = UnitDisplay;
        bool lastLine = false;
        QString logged = line;
        if (tag == QStringLiteral("[DISCONNECT]")) {
            m_server.comm().SendToClient(QStringLiteral("[DISCONNECT]"));
        } else if (tag == QStringLiteral("[RESET]")) {
            m_server.comm().SendToUnit('?');
            m_server.state().ResetRequested = true;
        } else if (tag == QStringLiteral("[ERROR]")) {
            display = ClientDisplay;
            shown = text.mid(position, 7);
            lastLine = true; // nothing after an error line is looked at
        } else if (isCommandTag(tag)) {
            const int code = unitCharacterOf(tag, argument);
            if (code >= 0)
                m_server.comm().SendToUnit(code);
        } else {
            display = 0;
            // A login line after login carries a password: neither logged nor shown.
            if (tag == Authorize)
                logged = Authorize;
            m_server.view().notifyOperator(QStringLiteral("Unknown message: \r\n") + logged);
            m_server.comm().SendToClient(QStringLiteral("Unknown Command."));
        }
        m_server.protocol().WriteProtocol(QStringLiteral("Client"), logged);
        if (display != 0 && !shown.startsWith(QStringLiteral("[DISCONNECT]")))
            ShowMessage(m_server.view(), ReplaceUmlauts(shown), display);
        if (lastLine)
            return;
        position = end + lineEnd.size();
    }
}
