#pragma once

#include "unit/StatusTimerModul.h"

#include <QObject>
#include <QTimer>

class RoomServer;

// The link to the control unit: opening the serial port, the greeting handshake (Timer1), the status
// polling (tmrStatus) and closing the link again.
class UnitLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxGreetings = 5;

    explicit UnitLink(RoomServer& server, QObject* parent = nullptr);

    // cmdConnectUnit pressed: connect or disconnect.
    void cmdConnectUnit_Click();
    bool unitConnected() const { return m_unitConnected; }
    int connectAttempts() const { return m_connectAttempts; }
    const QTimer& timer1() const { return m_timer1; }
    const QTimer& tmrStatus() const { return m_tmrStatus; }

private:
    void connectUnit();
    void disconnectUnit();
    void Timer1_Timer();
    void tmrStatus_Timer();

    RoomServer& m_server;
    bool m_unitConnected = false;
    qint16 m_connectAttempts = 0;
    QTimer m_timer1;
    QTimer m_tmrStatus;
    StatusTimerModul m_status;
};
