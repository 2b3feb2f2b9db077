#include "unit/StatusPoller.h"

#include "log/ActionLog.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "session/ClientSession.h"
#include "unit/UnitChannel.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QStringList>

namespace {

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

StatusPoller::StatusPoller(UnitChannel& unit, ClientSession& session, ActionLog& log, const Clock& clock,
                           ServerView& view, QObject* parent)
    : QObject(parent), m_unit(unit), m_session(session), m_log(log), m_clock(clock), m_view(view)
{
}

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
    if (m_session.loggedIn())
        m_session.SendToClient(message);
}

void StatusPoller::PollUnitStatus()
{
    // The waits below hold the thread: what the client is owed goes out first, not after the tick.
    m_session.flush();
    if (m_unit.ReadUnitReply() == byteOf(UnitByte::ResetNotice)) {
        sendStatus(QStringLiteral("[STATE]Reset"));
        m_unit.SendToUnit(UnitByte::Greeting);
        // The unit answers the greeting; left waiting, that byte would be read as the port state.
        m_session.flush();
        m_unit.ReadUnitReply();
    }
    if (m_resetRequested && !m_session.loggedIn())
        return;
    if (m_unit.portOpen()) {
        sendStatus(QStringLiteral("[STATE]UnitOn"));
        m_session.flush();
        const std::optional<quint8> answer = m_unit.RequestPortState();
        if (!answer)
            return;
        if (*answer == byteOf(UnitByte::Refused)) {
            sendStatus(QStringLiteral("[ERROR]Error404"));
        } else {
            const QStringList messages = portMessages(*answer);
            for (const QString& message : messages)
                sendStatus(message);
        }
    } else {
        sendStatus(QStringLiteral("[STATE]UnitOff"));
    }
    if (m_countedTicks >= TicksPerTemperature)
        reportClockAndTemperature();
    else
        ++m_countedTicks;
}

void StatusPoller::reportClockAndTemperature()
{
    sendStatus(QStringLiteral("[TIME]") + TimeText(m_clock.now().time()));
    m_countedTicks = 0;
    m_session.flush();
    const std::optional<quint8> answer = m_unit.RequestTemperature();
    if (answer == byteOf(UnitByte::Fire))
        raiseFireAlert();
    else
        sendStatus(QStringLiteral("[TEMP]") + (answer ? QString::number(*answer) : QString()));
}

void StatusPoller::raiseFireAlert()
{
    sendStatus(QStringLiteral("[TEMP]Fire"));
    emit fireAlert();
    ShowMessage(m_view, QStringLiteral("Fire alert"), UnitDisplay);
    m_log.WriteProtocol(QStringLiteral("Unit"), QStringLiteral("Fire alert"));
}
