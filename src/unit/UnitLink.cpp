/*
 * Brings up, watches and takes down the serial link to the unit, driving StatusPoller and the
 * view. connectUnit opens the port and starts the greeting timer; each greeting tick sends
 * sign-off and greeting and reads the answer, and an accepted greeting starts the poll timer,
 * whose ticks run PollUnitStatus. A failed try ends in tryFailed, which arms the single-shot retry
 * only while retrying is on and the AutoConnect setting holds. A fire alert from the poller stops
 * polling and locks out connecting until acknowledgeFireAlert greets the unit afresh.
 */
#include "unit/UnitLink.h"

#include "config/IniFile.h"
#include "log/ActionLog.h"
#include "transport/UnitSerialPort.h"
#include "unit/StatusPoller.h"
#include "unit/UnitChannel.h"
#include "users/PasswordScrambler.h"
#include "view/ServerView.h"
#include "view/ShowMessage.h"

#include <QThread>

namespace {

constexpr int GreetingPauseMs = 50;

} // namespace

UnitLink::UnitLink(UnitSerialPort& port, UnitChannel& unit, StatusPoller& poller, ActionLog& log, const IniFile& ini,
                   ServerView& view, QObject* parent)
    : QObject(parent), m_port(port), m_unit(unit), m_poller(poller), m_log(log), m_ini(ini), m_view(view)
{
    m_greetingTimer.setInterval(GreetingIntervalMs);
    m_pollTimer.setInterval(PollIntervalMs);
    connect(&m_greetingTimer, &QTimer::timeout, this, &UnitLink::greetingTick);
    connect(&m_pollTimer, &QTimer::timeout, &m_poller, &StatusPoller::PollUnitStatus);
    connect(&m_poller, &StatusPoller::fireAlert, this, &UnitLink::fireAlert);
    m_retry.setInterval(RetryIntervalMs);
    m_retry.setSingleShot(true);
    // A retry fires only if, in the meantime, nothing has connected, no greeting is under way and
    // no fire alert is standing.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_unitConnected && !m_greetingTimer.isActive() && !m_fireLockOut)
            connectUnit();
    });
    connect(&m_port, &UnitSerialPort::deviceLost, this, &UnitLink::deviceLost);
}

void UnitLink::setIntervals(int greetingMs, int pollMs, int retryMs)
{
    m_greetingTimer.setInterval(greetingMs);
    m_pollTimer.setInterval(pollMs);
    m_retry.setInterval(retryMs);
}

bool UnitLink::portSettingsAllowed()
{
    // Port settings may change only while the port is closed; otherwise the operator is told and
    // false is returned.
    if (!m_port.isOpen())
        return true;
    m_view.showMessageBox(QStringLiteral("Close Connection to Unit first, please."), ServerView::BoxIcon::None);
    return false;
}

void UnitLink::fireAlert()
{
    m_pollTimer.stop();
    m_fireLockOut = true;
    m_view.setConnectUnitEnabled(false);
    const QDateTime raisedAt = m_poller.fireAlertRaisedAt().value_or(QDateTime());
    m_view.showFireAlert(raisedAt);
    emit fireAlertRaised(raisedAt);
}

void UnitLink::acknowledgeFireAlert()
{
    // A second acknowledgement, or one with no alert standing, does nothing.
    if (!m_fireLockOut)
        return;
    m_fireLockOut = false;
    m_poller.fireAlertAcknowledged();
    m_log.WriteProtocol(QStringLiteral("Unit"), QStringLiteral("Fire alert acknowledged"));
    m_view.showFireAlert(std::nullopt);
    emit fireAlertAcknowledged();
    // A greeting under way starts the polling by itself when the unit answers.
    if (m_greetingTimer.isActive())
        return;
    // The unit is greeted afresh, so that the polling resumes only with a unit that answers.
    m_port.close();
    if (m_unitConnected) {
        m_unitConnected = false;
        m_view.setUnitLed(false);
        m_view.setConnectUnitPicture(false);
    }
    connectUnit();
}

bool UnitLink::autoConnect() const
{
    // Only the exact text True turns automatic retrying on.
    return m_ini.ReadINI(QStringLiteral("AutoConnect"), QStringLiteral("Config")) == QStringLiteral("True");
}

void UnitLink::startRetrying()
{
    m_retrying = true;
}

void UnitLink::tryFailed()
{
    // Clearing m_retrying when the setting is off keeps a retry chain started earlier from going
    // on after this failure.
    if (m_retrying && autoConnect()) {
        m_retry.start();
        m_view.setNextUnitTry(m_retry.interval());
    } else {
        m_retrying = false;
    }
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
    m_view.setNextUnitTry(-1);
    m_view.setPortMenuEnabled(false);
    m_view.setConnectUnitEnabled(false);
    ShowMessage(m_view, QStringLiteral("Trying to connect to Unit ..."), UnitDisplay);
    QString error;
    // The port is closed even after a failed open, so the next try starts from a closed port.
    if (!m_port.open(&error)) {
        m_port.close();
        // Tries repeated every few seconds log the failure once, not once per try.
        if (!m_retrying || error != m_lastFailure)
            m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Attempted to connect to unit: ") + error);
        m_lastFailure = error;
        ShowMessage(m_view, QStringLiteral("Int: ") + ReplaceUmlauts(error), UnitDisplay);
        m_view.setConnectUnitEnabled(true);
        m_view.setPortMenuEnabled(true);
        tryFailed();
        return;
    }
    m_greetingTimer.start();
}

void UnitLink::greetingTick()
{
    // Counted attempts are unanswered greetings. Once MaxGreetings of them have gone by, this tick
    // gives up without greeting again, so MaxGreetings + 1 ticks pass before the try fails.
    if (m_connectAttempts >= MaxGreetings) {
        m_connectAttempts = 0;
        m_greetingTimer.stop();
        m_port.close();
        m_view.setPortMenuEnabled(true);
        ShowMessage(m_view, QStringLiteral("Unit not available!"), UnitDisplay);
        m_view.setConnectUnitEnabled(true);
        tryFailed();
        return;
    }
    // Each tick sends the sign-off, waits GreetingPauseMs, then greets, and the reply wait holds
    // the thread up to ReplyTimeoutMs.
    m_unit.SendToUnit(UnitByte::SignOff);
    QThread::msleep(GreetingPauseMs);
    m_unit.SendToUnit(UnitByte::Greeting);
    const std::optional<quint8> answer = m_unit.ReadUnitReply();
    if (answer == byteOf(UnitByte::Accepted)) {
        m_view.setConnectUnitEnabled(true);
        m_view.setConnectUnitPicture(true);
        ShowMessage(m_view, QStringLiteral("Connection success!!!"), UnitDisplay);
        m_unitConnected = true;
        // Started only when idle, so a poll timer already running keeps its phase.
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        m_view.setUnitLed(true);
        m_log.WriteProtocol(QStringLiteral("Unit"), QStringLiteral("online"));
        m_retrying = false;
        // Clearing the last failure makes the next failed open log again even if its text repeats.
        m_lastFailure.clear();
        emit linkBack();
    } else if (answer == byteOf(UnitByte::Refused)) {
        m_view.setConnectUnitEnabled(true);
        ShowMessage(m_view, QStringLiteral("Connection failure!!!"), UnitDisplay);
        m_port.close();
        m_view.setPortMenuEnabled(true);
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        tryFailed();
    } else {
        ++m_connectAttempts;
    }
}

void UnitLink::deviceLost()
{
    // There are three cases: lost while greeting, lost while connected, or lost with no link at
    // all, which only closes the port and schedules no retry.
    if (m_greetingTimer.isActive()) {
        // Lost during the greeting: the try ends like one the unit never answered.
        m_greetingTimer.stop();
        m_connectAttempts = 0;
        m_port.close();
        m_view.setPortMenuEnabled(true);
        m_view.setConnectUnitEnabled(true);
        ShowMessage(m_view, QStringLiteral("Unit not available!"), UnitDisplay);
    } else if (m_unitConnected) {
        // SendToUnit writes only while the port is open, so closing it first turns
        // disconnectUnit's sign-off into nothing.
        m_port.close(); // a vanished device takes no sign-off
        disconnectUnit();
        emit linkLost();
    } else {
        m_port.close();
        return;
    }
    // A lost device restarts retrying whenever AutoConnect is set, even if the link was made by
    // hand.
    if (autoConnect())
        startRetrying();
    tryFailed();
}

void UnitLink::disconnectUnit()
{
    m_view.setConnectUnitPicture(false);
    ShowMessage(m_view, QStringLiteral("Unit disconnected!!!"), UnitDisplay);
    // The sign-off goes out before the port closes; SendToUnit drops it when the port is already
    // closed.
    m_unit.SendToUnit(UnitByte::SignOff);
    m_port.close();
    m_unitConnected = false;
    m_view.setUnitLed(false);
    m_log.WriteProtocol(QStringLiteral("Unit"), QStringLiteral("offline"));
    m_view.setPortMenuEnabled(true);
}
