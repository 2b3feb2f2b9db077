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
}

void UnitLink::cmdConnectUnit_Click()
{
    if (m_unitConnected)
        disconnectUnit();
    else
        connectUnit();
}

void UnitLink::connectUnit()
{
    MainView& view = m_server.view();
    view.setPortMenuEnabled(false);
    view.setConnectUnitEnabled(false);
    ShowMessage(view, QStringLiteral("Trying to connect to Unit ..."), UnitDisplay);
    QString error;
    if (!m_server.serial().open(&error)) {
        m_server.serial().close();
        m_server.protocol().WriteProtocol(QStringLiteral("Server"), QStringLiteral("Attempted to connect to unit: ") + error);
        ShowMessage(view, QStringLiteral("Int: ") + ReplaceUmlauts(error), UnitDisplay);
        view.setConnectUnitEnabled(true);
        view.setPortMenuEnabled(true);
        return;
    }
    m_timer1.start();
}

void UnitLink::Timer1_Timer()
{
    MainView& view = m_server.view();
    CommModul& comm = m_server.comm();
    if (m_connectAttempts >= MaxGreetings) {
        m_connectAttempts = 0;
        m_timer1.stop();
        m_server.serial().close();
        view.setPortMenuEnabled(true);
        ShowMessage(view, QStringLiteral("Unit not available!"), UnitDisplay);
        view.setConnectUnitEnabled(true);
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
    } else if (answer == QStringLiteral("69")) {
        view.setConnectUnitEnabled(true);
        ShowMessage(view, QStringLiteral("Connection failure!!!"), UnitDisplay);
        m_server.serial().close();
        view.setPortMenuEnabled(true);
        m_timer1.stop();
        m_connectAttempts = 0;
    } else {
        ++m_connectAttempts;
    }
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
