#include "protocol/ClientInterpreter.h"

#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "mail/Mailer.h"
#include "protocol/LoginThrottle.h"
#include "protocol/RoomLabels.h"
#include "session/ClientSession.h"
#include "transport/ClientTransport.h"
#include "unit/StatusPoller.h"
#include "unit/UnitChannel.h"
#include "users/PasswordScrambler.h"
#include "users/UserDirectory.h"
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
    UnitByte firstCode;
    const char16_t* second;
    UnitByte secondCode;
};

const CommandCharacters Commands[] = {
    {u"[SWITCH1]", u"on", UnitByte::Switch1On, u"off", UnitByte::Switch1Off},
    {u"[SWITCH2]", u"on", UnitByte::Switch2On, u"off", UnitByte::Switch2Off},
    {u"[SWITCH3]", u"on", UnitByte::Switch3On, u"off", UnitByte::Switch3Off},
    {u"[SWITCH4]", u"on", UnitByte::Switch4On, u"off", UnitByte::Switch4Off},
    {u"[MOTOR1]", u"left", UnitByte::Motor1Left, u"right", UnitByte::Motor1Right},
    {u"[MOTOR2]", u"left", UnitByte::Motor2Left, u"right", UnitByte::Motor2Right},
};

} // namespace

ClientInterpreter::ClientInterpreter(const Parts& parts)
    : m_transport(parts.transport), m_session(parts.session), m_users(parts.users), m_throttle(parts.throttle),
      m_mailer(parts.mailer), m_unit(parts.unit), m_poller(parts.poller), m_ini(parts.ini), m_log(parts.log),
      m_view(parts.view)
{
}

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
            return byteOf(command.firstCode);
        if (word == QStringView(command.second))
            return byteOf(command.secondCode);
        return -1;
    }
    return -1;
}

void ClientInterpreter::InterpretClientMessage(const QString& text)
{
    if (m_session.loggedIn())
        interpretCommands(text);
    else
        interpretLogin(text);
}

void ClientInterpreter::interpretLogin(const QString& text)
{
    const QString peer = m_transport.peerAddress();
    // While the answer to a refusal is held back, whatever the address sends is no new attempt.
    if (m_throttle.isHeldBack(peer))
        return;
    if (!text.startsWith(Authorize)) {
        m_session.SendToClient(QStringLiteral("[ERROR]Unknown Command! Login first!"));
        return;
    }
    const QStringList fields = text.mid(Authorize.size()).split(u',');
    const QString name = fields.value(0);
    const bool hasPassword = fields.size() > 1;
    const QString password = fields.value(1);
    const quint64 connection = m_transport.connectionId();
    for (int slot = 1; slot <= MAX_USERS; ++slot) {
        QCoreApplication::processEvents();
        // The connection may have closed, or another arrival logged it in, while events ran.
        if (m_transport.connectionId() != connection || m_session.loggedIn())
            return;
        m_session.setUserName(m_users.GetUserField(UserName, slot));
        if (m_users.CheckUserEMail(slot, name)) {
            answerLoginDataRequest(peer, name, slot);
            return;
        }
        if (hasPassword && m_users.CheckUserLogin(slot, name, password)) {
            acceptLogin();
            return;
        }
    }
    // Without a password only an address could have matched: a request for login data that found no user.
    if (hasPassword)
        refuseLogin(peer, name);
    else
        answerLoginDataRequest(peer, name, 0);
}

void ClientInterpreter::answerAfterThrottle(const QString& peer, const std::function<void()>& answer)
{
    const int delay = m_throttle.refused(peer);
    if (delay == 0) {
        answer();
        return;
    }
    // A timer, not a wait: the unit polling and the windows go on meanwhile. The hold ends with the answer,
    // so that an attempt sent as soon as it arrives counts, however early or late the timer fires.
    QTimer::singleShot(delay, Qt::PreciseTimer, &m_transport,
                       [this, peer, answer, connection = m_transport.connectionId()] {
                           m_throttle.answered(peer);
                           if (m_transport.connectionId() == connection && !m_session.loggedIn())
                               answer();
                       });
}

void ClientInterpreter::refuseLogin(const QString& peer, const QString& name)
{
    // A refused connection stays at the login step until it closes.
    m_session.setState(ClientSession::State::HeldAtLogin);
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Login refused from ") + peer +
                                                      QStringLiteral(", user: ") +
                                                      ActionLog::printable(name.left(LoggedNameLimit)));
    answerAfterThrottle(peer, [this] { m_session.SendToClient(QStringLiteral("[ERROR]Unknown User or Password")); });
}

void ClientInterpreter::answerLoginDataRequest(const QString& peer, const QString& address, int slot)
{
    // Knowing an address earns the mail, never the room: the connection stays at the login step. Addresses
    // are tried no faster than passwords, hit or miss; a user who asks for the password is no guesser in the log.
    m_session.setState(ClientSession::State::HeldAtLogin);
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Login data requested from ") + peer +
                                                      QStringLiteral(", address: ") +
                                                      ActionLog::printable(address.left(LoggedNameLimit)));
    answerAfterThrottle(peer, [this, address, slot] {
        // The user may have changed while the answer was held back.
        if (slot == 0 || !m_users.CheckUserEMail(slot, address)) {
            m_session.SendToClient(QStringLiteral("[ERROR]Unknown User or Password"));
            return;
        }
        mailLoginData(slot);
    });
}

void ClientInterpreter::mailLoginData(int slot)
{
    m_session.SendToClient(QStringLiteral("[MAILER]Sending mail...."));
    ShowMessage(m_view, QStringLiteral("Sending mail...."), ClientDisplay);
    // The connection may go while the mail is on its way; a later client must not get its answers.
    const auto toThisConnection = [this, connection = m_transport.connectionId()](const QString& line) {
        if (m_transport.connectionId() == connection)
            m_session.SendToClient(line);
    };
    m_mailer.SendMailJob(Mailer::LoginDataMail, m_users.GetUserField(UserEMail, slot),
                         m_users.GetUserField(UserName, slot), m_users.passwordInClear(slot), toThisConnection);
    toThisConnection(QStringLiteral("[DISCONNECT]Mail sent"));
}

void ClientInterpreter::acceptLogin()
{
    const QString peer = m_transport.peerAddress();
    m_session.setState(ClientSession::State::LoggedIn);
    m_throttle.succeeded(peer);
    m_transport.loginSucceeded();
    m_session.SendToClient(Authorize);
    m_view.setClientLed(true);
    m_view.setClientFrameCaption(QStringLiteral("Client Messages - Connected to ") + peer + QStringLiteral(" (User: ") +
                                 m_session.userName() + u')');
    ShowMessage(m_view, ReplaceUmlauts(QStringLiteral("Connected to ") + peer), ClientDisplay);
    SendRoomLabels(m_ini, m_session, m_log);
    // A user who arrives after the alarm is told of it: the polling that would tell him has stopped.
    if (m_poller.fireAlertStanding())
        m_session.SendToClient(QStringLiteral("[TEMP]Fire"));
    m_log.WriteProtocol(QStringLiteral("Server"),
                        QStringLiteral("User ") + m_session.userName() + QStringLiteral(" logged in"));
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
            m_session.SendToClient(QStringLiteral("[DISCONNECT]"));
        } else if (tag == QStringLiteral("[RESET]")) {
            m_unit.SendToUnit(UnitByte::ResetCommand);
            m_poller.resetRequested();
        } else if (tag == QStringLiteral("[ERROR]")) {
            display = ClientDisplay;
            shown = text.mid(position, 7);
            lastLine = true; // nothing after an error line is looked at
        } else if (isCommandTag(tag)) {
            const int code = unitCharacterOf(tag, argument);
            if (code >= 0)
                m_unit.SendToUnit(static_cast<UnitByte>(code));
        } else {
            display = 0;
            // A login line after login carries a password: neither logged nor shown.
            if (tag == Authorize)
                logged = Authorize;
            m_view.notifyOperator(QStringLiteral("Unknown message: \r\n") + logged);
            m_session.SendToClient(QStringLiteral("Unknown Command."));
        }
        m_log.WriteProtocol(QStringLiteral("Client"), logged);
        if (display != 0 && !shown.startsWith(QStringLiteral("[DISCONNECT]")))
            ShowMessage(m_view, ReplaceUmlauts(shown), display);
        if (lastLine)
            return;
        position = end + lineEnd.size();
    }
}
