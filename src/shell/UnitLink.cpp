/*
 * Opens the serial port, then greets the unit on each 500 ms Timer1 tick until it answers 66,
 * shown as success, or 69, shown as failure, or five greetings go unanswered; once linked,
 * tmrStatus polls every 250 ms. A failed try or a lost device arms one 10 s retry, only while
 * retrying is on and AutoConnect is True. The operator's button toggles the link and ends
 * retrying.
 */
#include "shell/UnitLink.h"

#include "shell/DisplayModul.h"
#include "shell/MainView.h"
#include "shell/RoomServer.h"
#include "users/KeyModul.h"

#include <QThread>

namespace {

constexpr int GreetingPauseMs = 50;

} // namespace

UnitLink::UnitLink(RoomServer& server, QObject* parent)
    : QObject(parent), m_server(server), m_status(server, m_tmrStatus)
{
    m_timer1.setInterval(500);
    m_tmrStatus.setInterval(250);
    connect(&m_timer1, &QTimer::timeout, this, &UnitLink::Timer1_Timer);
    connect(&m_tmrStatus, &QTimer::timeout, this, &UnitLink::tmrStatus_Timer);
    m_retry.setInterval(RetryIntervalMs);
    // Single-shot, so each failed try arms at most one further try.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // The retry is dropped when the link came up meanwhile, a greeting is running, or the
        // button is disabled.
        if (!m_unitConnected && !m_timer1.isActive() && m_server.view().connectUnitEnabled())
            connectUnit();
    });
    connect(&m_server.serial(), &SerialPortControl::deviceLost, this, &UnitLink::deviceLost);
}

bool UnitLink::autoConnect() const
{
    // Read on every call, so a change to AutoConnect counts from the next failed try.
    return m_server.ini().ReadINI(QStringLiteral("AutoConnect"), QStringLiteral("Config")) == QStringLiteral("True");
}

void UnitLink::startRetrying()
{
    m_retrying = true;
}

void UnitLink::tryFailed()
{
    // Without AutoConnect, one failure ends retrying until startRetrying is called again.
    if (m_retrying && autoConnect())
        m_retry.start();
    else
        m_retrying = false;
}

void UnitLink::cmdConnectUnit_Click()
{
    if (m_unitConnected) {
        // The operator takes the link down: nothing is tried again behind his back.
        m_retrying = false;
        m_retry.stop();
        disconnectUnit();
    } else {
        connectUnit();
    }
}

void UnitLink::connectUnit()
{
    MainView& view = m_server.view();
    // The port menu and the button stay disabled while the port opens and the greeting runs; each
    // failure path enables both again, while success enables only the button.
    view.setPortMenuEnabled(false);
    view.setConnectUnitEnabled(false);
    ShowMessage(view, QStringLiteral("Trying to connect to Unit ..."), UnitDisplay);
    QString error;
    if (!m_server.serial().open(&error)) {
        m_server.serial().close();
        // Tries repeated every few seconds log the failure once, not once per try.
        if (!m_retrying || error != m_lastFailure)
            m_server.protocol().WriteProtocol(QStringLiteral("Server"),
                                              QStringLiteral("Attempted to connect to unit: ") + error);
        // Remembered so that the next retry failing with the same error writes no log line.
        m_lastFailure = error;
        ShowMessage(view, QStringLiteral("Int: ") + ReplaceUmlauts(error), UnitDisplay);
        view.setConnectUnitEnabled(true);
        view.setPortMenuEnabled(true);
        tryFailed();
        return;
    }
    // The first greeting goes out on the first tick, 500 ms after the port opened.
    m_timer1.start();
}

void UnitLink::Timer1_Timer()
{
    MainView& view = m_server.view();
    CommModul& comm = m_server.comm();
    // Unanswered greetings count up to five: ticks 1 to 5 each send one, and tick 6 gives up,
    // about 3 s after the port opened.
    if (m_connectAttempts >= MaxGreetings) {
        m_connectAttempts = 0;
        m_timer1.stop();
        m_server.serial().close();
        view.setPortMenuEnabled(true);
        ShowMessage(view, QStringLiteral("Unit not available!"), UnitDisplay);
        view.setConnectUnitEnabled(true);
        tryFailed();
        return;
    }
    comm.SendToUnit('<');
    QThread::msleep(GreetingPauseMs);
    comm.SendToUnit('a');
    const QString answer = comm.ReadUnitReply();
    if (answer == QStringLiteral("66")) {
        view.setConnectUnitEnabled(true);
        view.setConnectUnitPicture(true);
        ShowMessage(view, QStringLiteral("Connection success!!!"), UnitDisplay);
        m_unitConnected = true;
        if (!m_tmrStatus.isActive())
            m_tmrStatus.start();
        m_timer1.stop();
        m_connectAttempts = 0;
        view.setUnitLed(true);
        m_server.protocol().WriteProtocol(QStringLiteral("Unit"), QStringLiteral("online"));
        // After a success, a later failure logs its error again and is retried only if
        // startRetrying is called anew.
        m_retrying = false;
        m_lastFailure.clear();
    } else if (answer == QStringLiteral("69")) {
        view.setConnectUnitEnabled(true);
        ShowMessage(view, QStringLiteral("Connection failure!!!"), UnitDisplay);
        m_server.serial().close();
        view.setPortMenuEnabled(true);
        m_timer1.stop();
        m_connectAttempts = 0;
        tryFailed();
    } else {
        // Any other reply, including the empty one after a timeout, costs one attempt.
        ++m_connectAttempts;
    }
}

void UnitLink::deviceLost()
{
    if (m_timer1.isActive()) {
        // Lost during the greeting: the try ends like one the unit never answered.
        m_timer1.stop();
        m_connectAttempts = 0;
        m_server.serial().close();
        m_server.view().setPortMenuEnabled(true);
        m_server.view().setConnectUnitEnabled(true);
        ShowMessage(m_server.view(), QStringLiteral("Unit not available!"), UnitDisplay);
    } else if (m_unitConnected) {
        m_server.serial().close(); // a vanished device takes no sign-off
        disconnectUnit();
    } else {
        // With neither a greeting nor a link, the port is closed and no retry is armed.
        m_server.serial().close();
        return;
    }
    // With AutoConnect, a lost unit is retried even when the link was made by hand.
    if (autoConnect())
        startRetrying();
    tryFailed();
}

void UnitLink::disconnectUnit()
{
    MainView& view = m_server.view();
    view.setConnectUnitPicture(false);
    ShowMessage(view, QStringLiteral("Unit disconnected!!!"), UnitDisplay);
    m_server.comm().SendToUnit('<');
    m_server.serial().close();
    m_unitConnected = false;
    view.setUnitLed(false);
    m_server.protocol().WriteProtocol(QStringLiteral("Unit"), QStringLiteral("offline"));
    view.setPortMenuEnabled(true);
}

void UnitLink::tmrStatus_Timer()
{
    m_status.PollUnitStatus();
}
