#pragma once

#include "view/RoomState.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class ActionLog;
class ClientSession;
class Clock;
class ServerView;
class UnitChannel;

// One tick of the status polling: asks the unit for its port byte (and every ninth counted tick for the
// temperature) and reports the decoded state to the logged-in client, and to the view in any case. A fire
// report ends the polling.
class StatusPoller : public QObject
{
    Q_OBJECT

public:
    StatusPoller(UnitChannel& unit, ClientSession& session, ActionLog& log, const Clock& clock, ServerView& view,
                 QObject* parent = nullptr);

    void PollUnitStatus();

    static RoomState::Ports decodePorts(int portState);
    // The six port messages of a port-state byte: ports 1 to 4, then 6, then 5.
    static QStringList portMessages(int portState);

    // A client asked for the unit's reset: until a client is logged in again, ticks read nothing.
    void resetRequested() { m_resetRequested = true; }
    bool resetPending() const { return m_resetRequested; }
    // Ticks with a port byte since the last clock and temperature report.
    int countedTicks() const { return m_countedTicks; }
    void setCountedTicks(int ticks) { m_countedTicks = ticks; }

    static constexpr int TicksPerTemperature = 8;

    // When the fire alert was raised, while it stands; every client that logs in meanwhile is told of it.
    const std::optional<QDateTime>& fireAlertRaisedAt() const { return m_fireAlertRaisedAt; }
    bool fireAlertStanding() const { return m_fireAlertRaisedAt.has_value(); }
    // The operator has seen it: a unit that still reports fire raises it again at its next temperature.
    void fireAlertAcknowledged() { m_fireAlertRaisedAt.reset(); }

signals:
    // The unit reported a fire: the polling must stop and the link stays locked until it is acknowledged.
    void fireAlert();

private:
    // Only a client that has logged in may read the room's state.
    void sendStatus(const QString& message);
    // The tick itself; what it learns goes into the state.
    void poll(RoomState& state);
    void reportClockAndTemperature(RoomState& state);
    void raiseFireAlert();

    UnitChannel& m_unit;
    ClientSession& m_session;
    ActionLog& m_log;
    const Clock& m_clock;
    ServerView& m_view;
    bool m_resetRequested = false;
    int m_countedTicks = 0;
    std::optional<QDateTime> m_fireAlertRaisedAt;
};
