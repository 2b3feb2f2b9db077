/*
 * Runs one status tick over the unit's serial line and turns the unit's answers into protocol
 * lines and a RoomState. PollUnitStatus builds a fresh state stamped with the clock, poll fills it
 * while talking to the unit through UnitChannel, and the view gets the state whatever the tick
 * learned. Lines reach the client through sendStatus only while a client is logged in. The tick
 * counter, kept across ticks, decides when the clock and temperature are reported, and a fire
 * answer records the alert time before fireAlert is emitted.
 */
#include "unit/StatusPoller.h"

#include "log/ActionLog.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "session/ClientSession.h"
#include "unit/UnitChannel.h"
#include "view/RoomState.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QStringList>

namespace {

using Motor = RoomState::Motor;

// Motor 6: both bits clear is left, both set right; motor 5 is its mirror image.
Motor motor6(int bits)
{
    // The argument is already masked to bits 16 and 32; 48, with both set, falls to the default
    // and reads Right.
    switch (bits) {
    case 0:
        return Motor::Left;
    case 16:
        return Motor::MovingRight;
    case 32:
        return Motor::MovingLeft;
    default:
        return Motor::Right;
    }
}

Motor motor5(int bits)
{
    // Masked to bits 64 and 128: 64 alone is MovingLeft, 128 alone is MovingRight, and 192 falls
    // to Left.
    switch (bits) {
    case 0:
        return Motor::Right;
    case 64:
        return Motor::MovingLeft;
    case 128:
        return Motor::MovingRight;
    default:
        return Motor::Left;
    }
}

QString motorWord(Motor motor)
{
    switch (motor) {
    case Motor::Left:
        return QStringLiteral("left");
    case Motor::Right:
        return QStringLiteral("right");
    case Motor::MovingLeft:
        return QStringLiteral("movingleft");
    case Motor::MovingRight:
        return QStringLiteral("movingright");
    }
    return {};
}

} // namespace

StatusPoller::StatusPoller(UnitChannel& unit, ClientSession& session, ActionLog& log, const Clock& clock,
                           ServerView& view, QObject* parent)
    : QObject(parent), m_unit(unit), m_session(session), m_log(log), m_clock(clock), m_view(view)
{
}

RoomState::Ports StatusPoller::decodePorts(int portState)
{
    RoomState::Ports ports;
    for (int port = 1; port <= 4; ++port)
        ports.switchOn[port - 1] = portState & (1 << (port - 1));
    ports.port6 = motor6(portState & 48);
    ports.port5 = motor5(portState & 192);
    return ports;
}

QStringList StatusPoller::portMessages(int portState)
{
    const RoomState::Ports ports = decodePorts(portState);
    QStringList messages;
    for (int port = 1; port <= 4; ++port)
        messages.append(QStringLiteral("[PORT%1]").arg(port) +
                        (ports.switchOn[port - 1] ? QStringLiteral("on") : QStringLiteral("off")));
    messages.append(QStringLiteral("[PORT6]") + motorWord(ports.port6));
    messages.append(QStringLiteral("[PORT5]") + motorWord(ports.port5));
    return messages;
}

void StatusPoller::sendStatus(const QString& message)
{
    if (m_session.loggedIn())
        m_session.SendToClient(message);
}

void StatusPoller::PollUnitStatus()
{
    RoomState state;
    state.time = m_clock.now();
    poll(state);
    m_view.showRoomState(state);
}

void StatusPoller::poll(RoomState& state)
{
    // The waits below hold the thread: what the client is owed goes out first, not after the tick.
    m_session.flush();
    // The first waiting byte is read and consumed whatever it is, after up to ReplyTimeoutMs; only
    // the reset notice changes the tick.
    if (m_unit.ReadUnitReply() == byteOf(UnitByte::ResetNotice)) {
        state.reset = true;
        sendStatus(QStringLiteral("[STATE]Reset"));
        m_unit.SendToUnit(UnitByte::Greeting);
        // The unit answers the greeting; left waiting, that byte would be read as the port state.
        m_session.flush();
        m_unit.ReadUnitReply();
    }
    // Returning here, like a missing port answer below, leaves the tick counter as it is.
    if (m_resetRequested && !m_session.loggedIn())
        return;
    if (m_unit.portOpen()) {
        state.unit = RoomState::Unit::On;
        sendStatus(QStringLiteral("[STATE]UnitOn"));
        m_session.flush();
        const std::optional<quint8> answer = m_unit.RequestPortState();
        if (!answer)
            return;
        if (*answer == byteOf(UnitByte::Refused)) {
            state.portRequestRefused = true;
            sendStatus(QStringLiteral("[ERROR]Error404"));
        } else {
            state.ports = decodePorts(*answer);
            const QStringList messages = portMessages(*answer);
            for (const QString& message : messages)
                sendStatus(message);
        }
    } else {
        state.unit = RoomState::Unit::Off;
        sendStatus(QStringLiteral("[STATE]UnitOff"));
    }
    // With TicksPerTemperature 8, counts 0 to 7 each add one, so the ninth counted tick reports
    // and resets the count to 0.
    if (m_countedTicks >= TicksPerTemperature)
        reportClockAndTemperature(state);
    else
        ++m_countedTicks;
}

void StatusPoller::reportClockAndTemperature(RoomState& state)
{
    sendStatus(QStringLiteral("[TIME]") + TimeText(m_clock.now().time()));
    m_countedTicks = 0;
    m_session.flush();
    const std::optional<quint8> answer = m_unit.RequestTemperature();
    state.temperatureRead = true;
    // An absent answer compares unequal to Fire and sends [TEMP] with no number; temperatureRead
    // is set either way.
    if (answer == byteOf(UnitByte::Fire)) {
        state.fire = true;
        raiseFireAlert();
    } else {
        if (answer)
            state.temperature = *answer;
        sendStatus(QStringLiteral("[TEMP]") + (answer ? QString::number(*answer) : QString()));
    }
}

void StatusPoller::raiseFireAlert()
{
    // Set before emitting, since UnitLink's handler of fireAlert reads the time from
    // fireAlertRaisedAt.
    m_fireAlertRaisedAt = m_clock.now();
    sendStatus(QStringLiteral("[TEMP]Fire"));
    emit fireAlert();
    ShowMessage(m_view, QStringLiteral("Fire alert"), UnitDisplay);
    m_log.WriteProtocol(QStringLiteral("Unit"), QStringLiteral("Fire alert"));
}
