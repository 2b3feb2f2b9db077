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
    static constexpr int RetryIntervalMs = 10000;

    explicit UnitLink(RoomServer& server, QObject* parent = nullptr);

    // cmdConnectUnit pressed: connect or disconnect.
    void cmdConnectUnit_Click();
    // With AutoConnect, a link that could not be made is tried again until the unit answers.
    void startRetrying();
    bool retrying() const { return m_retry.isActive() || m_retrying; }
    // Tests shorten the pause between tries.
    void setRetryInterval(int milliseconds) { m_retry.setInterval(milliseconds); }
    bool unitConnected() const { return m_unitConnected; }
    int connectAttempts() const { return m_connectAttempts; }
    const QTimer& timer1() const { return m_timer1; }
    const QTimer& tmrStatus() const { return m_tmrStatus; }

private:
    void connectUnit();
    void disconnectUnit();
    void Timer1_Timer();
    void tmrStatus_Timer();
    void deviceLost();
    // A try of the link ended without the unit: try again later when the operator asked for that.
    void tryFailed();
    bool autoConnect() const;

    RoomServer& m_server;
    bool m_unitConnected = false;
    qint16 m_connectAttempts = 0;
    QTimer m_timer1;
    QTimer m_tmrStatus;
    QTimer m_retry;
    bool m_retrying = false;
    QString m_lastFailure;
    StatusTimerModul m_status;
};
