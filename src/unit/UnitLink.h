#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class ActionLog;
class IniFile;
class ServerView;
class StatusPoller;
class UnitChannel;
class UnitSerialPort;

// The link to the control unit: opening the serial port, the greeting handshake, the status polling and
// closing the link again. After a fire report the link stays locked until the operator acknowledges it.
class UnitLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxGreetings = 5;
    static constexpr int GreetingIntervalMs = 500;
    static constexpr int PollIntervalMs = 250;
    static constexpr int RetryIntervalMs = 10000;

    UnitLink(UnitSerialPort& port, UnitChannel& unit, StatusPoller& poller, ActionLog& log, const IniFile& ini,
             ServerView& view, QObject* parent = nullptr);

    // The Connect / Disconnect button: connect or disconnect.
    void toggleUnitLink();
    // With AutoConnect, a link that could not be made is tried again until the unit answers.
    void startRetrying();
    bool retrying() const { return m_retry.isActive() || m_retrying; }
    // The operator has seen the fire alert (the window's button, or SIGUSR1 without a window): the lock ends,
    // and a connection attempt starts the polling again once the unit answers.
    void acknowledgeFireAlert();
    // The port settings may change only while the port is closed; false after telling the operator.
    bool portSettingsAllowed();
    // Tests shorten the intervals.
    void setIntervals(int greetingMs, int pollMs, int retryMs);
    bool unitConnected() const { return m_unitConnected; }
    bool fireLockOut() const { return m_fireLockOut; }
    int connectAttempts() const { return m_connectAttempts; }
    const QTimer& greetingTimer() const { return m_greetingTimer; }
    const QTimer& pollTimer() const { return m_pollTimer; }

signals:
    // The unit reported a fire; the polling has stopped and the link is locked.
    void fireAlertRaised(const QDateTime& at);
    void fireAlertAcknowledged();
    // The device went away while the link was up (not when the operator takes the link down), and the unit
    // answered a greeting again.
    void linkLost();
    void linkBack();

private:
    void connectUnit();
    void disconnectUnit();
    void greetingTick();
    void fireAlert();
    void deviceLost();
    // A try of the link ended without the unit: try again later when the operator asked for that.
    void tryFailed();
    bool autoConnect() const;

    UnitSerialPort& m_port;
    UnitChannel& m_unit;
    StatusPoller& m_poller;
    ActionLog& m_log;
    const IniFile& m_ini;
    ServerView& m_view;
    bool m_unitConnected = false;
    bool m_fireLockOut = false;
    int m_connectAttempts = 0;
    QTimer m_greetingTimer;
    QTimer m_pollTimer;
    QTimer m_retry;
    bool m_retrying = false;
    QString m_lastFailure;
};
