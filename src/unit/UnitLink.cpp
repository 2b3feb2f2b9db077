#include "unit/UnitLink.h"

#include "server/ServerCore.h"
#include "users/PasswordScrambler.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QThread>

namespace {

constexpr int GreetingPauseMs = 50;

} // namespace

UnitLink::UnitLink(ServerCore& server, QObject* parent)
    : QObject(parent), m_server(server), m_status(server, m_pollTimer)
{
    m_greetingTimer.setInterval(500);
    m_pollTimer.setInterval(250);
    connect(&m_greetingTimer, &QTimer::timeout, this, &UnitLink::greetingTick);
    connect(&m_pollTimer, &QTimer::timeout, this, &UnitLink::pollTick);
    m_retry.setInterval(RetryIntervalMs);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_unitConnected && !m_greetingTimer.isActive() && m_server.view().connectUnitEnabled())
            connectUnit();
    });
    connect(&m_server.serial(), &UnitSerialPort::deviceLost, this, &UnitLink::deviceLost);
}

bool UnitLink::autoConnect() const
{
    return m_server.ini().ReadINI(QStringLiteral("AutoConnect"), QStringLiteral("Config")) == QStringLiteral("True");
}

void UnitLink::startRetrying()
{
    m_retrying = true;
}

void UnitLink::tryFailed()
{
    if (m_retrying && autoConnect())
        m_retry.start();
    else
        m_retrying = false;
}

void UnitLink::toggleUnitLink()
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
    ServerView& view = m_server.view();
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
        m_lastFailure = error;
        ShowMessage(view, QStringLiteral("Int: ") + ReplaceUmlauts(error), UnitDisplay);
        view.setConnectUnitEnabled(true);
        view.setPortMenuEnabled(true);
        tryFailed();
        return;
    }
    m_greetingTimer.start();
}

void UnitLink::greetingTick()
{
    ServerView& view = m_server.view();
    CommModul& comm = m_server.comm();
    if (m_connectAttempts >= MaxGreetings) {
        m_connectAttempts = 0;
        m_greetingTimer.stop();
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
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        view.setUnitLed(true);
        m_server.protocol().WriteProtocol(QStringLiteral("Unit"), QStringLiteral("online"));
        m_retrying = false;
        m_lastFailure.clear();
    } else if (answer == QStringLiteral("69")) {
        view.setConnectUnitEnabled(true);
        ShowMessage(view, QStringLiteral("Connection failure!!!"), UnitDisplay);
        m_server.serial().close();
        view.setPortMenuEnabled(true);
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        tryFailed();
    } else {
        ++m_connectAttempts;
    }
}

void UnitLink::deviceLost()
{
    if (m_greetingTimer.isActive()) {
        // Lost during the greeting: the try ends like one the unit never answered.
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        m_server.serial().close();
        m_server.view().setPortMenuEnabled(true);
        m_server.view().setConnectUnitEnabled(true);
        ShowMessage(m_server.view(), QStringLiteral("Unit not available!"), UnitDisplay);
    } else if (m_unitConnected) {
        m_server.serial().close(); // a vanished device takes no sign-off
        disconnectUnit();
    } else {
        m_server.serial().close();
        return;
    }
    if (autoConnect())
        startRetrying();
    tryFailed();
}

void UnitLink::disconnectUnit()
{
    ServerView& view = m_server.view();
    view.setConnectUnitPicture(false);
    ShowMessage(view, QStringLiteral("Unit disconnected!!!"), UnitDisplay);
    m_server.comm().SendToUnit('<');
    m_server.serial().close();
    m_unitConnected = false;
    view.setUnitLed(false);
    m_server.protocol().WriteProtocol(QStringLiteral("Unit"), QStringLiteral("offline"));
    view.setPortMenuEnabled(true);
}

void UnitLink::pollTick()
{
    m_status.PollUnitStatus();
}
