#include "unit/StatusPoller.h"

#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "server/ServerCore.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QStringList>
#include <QTimer>

namespace {

const QString ResetNotice = QStringLiteral("78");
const QString ErrorAnswer = QStringLiteral("69");
const QString FireAnswer = QStringLiteral("84");

QString motor6Message(int bits)
{
    switch (bits) {
    case 0:
        return QStringLiteral("[PORT6]left");
    case 16:
        return QStringLiteral("[PORT6]movingright");
    case 32:
        return QStringLiteral("[PORT6]movingleft");
    default:
        return QStringLiteral("[PORT6]right");
    }
}

QString motor5Message(int bits)
{
    switch (bits) {
    case 0:
        return QStringLiteral("[PORT5]right");
    case 64:
        return QStringLiteral("[PORT5]movingleft");
    case 128:
        return QStringLiteral("[PORT5]movingright");
    default:
        return QStringLiteral("[PORT5]left");
    }
}

} // namespace

StatusPoller::StatusPoller(ServerCore& server, QTimer& tmrStatus) : m_server(server), m_pollTimer(tmrStatus) {}

QStringList StatusPoller::portMessages(int portState)
{
    QStringList messages;
    for (int port = 1; port <= 4; ++port) {
        const bool on = portState & (1 << (port - 1));
        messages.append(QStringLiteral("[PORT%1]").arg(port) + (on ? QStringLiteral("on") : QStringLiteral("off")));
    }
    messages.append(motor6Message(portState & 48));
    messages.append(motor5Message(portState & 192));
    return messages;
}

void StatusPoller::sendStatus(const QString& message)
{
    if (m_server.state().ClientLoggedIn)
        m_server.comm().SendToClient(message);
}

void StatusPoller::PollUnitStatus()
{
    CommModul& comm = m_server.comm();
    SharedState& state = m_server.state();
    if (comm.ReadUnitReply() == ResetNotice) {
        sendStatus(QStringLiteral("[STATE]Reset"));
        comm.SendToUnit('a');
        // The unit answers the greeting; left waiting, that byte would be read as the port state.
        comm.ReadUnitReply();
    }
    if (state.ResetRequested && !state.ClientLoggedIn)
        return;
    if (m_server.serial().isOpen()) {
        sendStatus(QStringLiteral("[STATE]UnitOn"));
        const QString answer = comm.RequestPortState();
        if (answer.isEmpty())
            return;
        if (answer == ErrorAnswer) {
            sendStatus(QStringLiteral("[ERROR]Error404"));
        } else {
            const QStringList messages = portMessages(answer.toInt());
            for (const QString& message : messages)
                sendStatus(message);
        }
    } else {
        sendStatus(QStringLiteral("[STATE]UnitOff"));
    }
    if (state.StatusTicks >= 8)
        reportClockAndTemperature();
    else
        ++state.StatusTicks;
}

void StatusPoller::reportClockAndTemperature()
{
    sendStatus(QStringLiteral("[TIME]") + TimeText(m_server.clock().now().time()));
    m_server.state().StatusTicks = 0;
    const QString answer = m_server.comm().RequestTemperature();
    if (answer == FireAnswer)
        raiseFireAlert();
    else
        sendStatus(QStringLiteral("[TEMP]") + answer);
}

void StatusPoller::raiseFireAlert()
{
    sendStatus(QStringLiteral("[TEMP]Fire"));
    m_pollTimer.stop();
    m_server.view().setConnectUnitEnabled(false);
    ShowMessage(m_server.view(), QStringLiteral("Fire alert"), UnitDisplay);
    m_server.protocol().WriteProtocol(QStringLiteral("Unit"), QStringLiteral("Fire alert"));
}
