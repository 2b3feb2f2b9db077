#pragma once

#include "unit/StatusPoller.h"

#include <QObject>
#include <QTimer>

class ServerCore;

// The link to the control unit: opening the serial port, the greeting handshake (Timer1), the status
// polling (tmrStatus) and closing the link again.
class UnitLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxGreetings = 5;
    static constexpr int RetryIntervalMs = 10000;

    explicit UnitLink(ServerCore& server, QObject* parent = nullptr);

    // cmdConnectUnit pressed: connect or disconnect.
    void toggleUnitLink();
    // With AutoConnect, a link that could not be made is tried again until the unit answers.
    void startRetrying();
    bool retrying() const { return m_retry.isActive() || m_retrying; }
    // Tests shorten the pause between tries.
    void setRetryInterval(int milliseconds) { m_retry.setInterval(milliseconds); }
    bool unitConnected() const { return m_unitConnected; }
    int connectAttempts() const { return m_connectAttempts; }
    const QTimer& greetingTimer() const { return m_greetingTimer; }
    const QTimer& pollTimer() const { return m_pollTimer; }

private:
    void connectUnit();
    void disconnectUnit();
    void greetingTick();
    void pollTick();
    void deviceLost();
    // A try of the link ended without the unit: try again later when the operator asked for that.
    void tryFailed();
    bool autoConnect() const;

    ServerCore& m_server;
    bool m_unitConnected = false;
    qint16 m_connectAttempts = 0;
    QTimer m_greetingTimer;
    QTimer m_pollTimer;
    QTimer m_retry;
    bool m_retrying = false;
    QString m_lastFailure;
    StatusPoller m_status;
};
