/*
 * Builds every server part with the references it uses, wires their signals and applies the timing
 * values. StartUp reads the serial port number, fills status panels 3 and 4, asks for an admin
 * when none is set, and starts hosting and the unit link as Config.ini asks. Shutdown tells the
 * client, logs the exit, and closes the client slot and the serial port. The client slot is the
 * slot shared with the web client when section Web enables it, else the TCP transport itself.
 */
#include "server/ServerCore.h"

#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/Diagnostics.h"
#include "platform/Timing.h"
#include "view/ServerView.h"

#include <QTextStream>

#include <csignal>

// Members are built in declaration order, not in the order of this list. clientSlot() reads m_web,
// so m_transport and m_web are declared before m_session, m_interpreter and m_listener. m_settings
// is built by default and comes before m_users and m_mailer, which take it.
ServerCore::ServerCore(const QString& programFolder, ServerView& view, const Clock& clock, const NetworkProbe& probe,
                       const Timing& timing, QObject* parent)
    : QObject(parent), m_view(view), m_clock(clock), m_ini(programFolder + QStringLiteral("/Config.ini")),
      m_log(programFolder, clock), m_churn([this](const QString& address) {
          m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Connections refused from ") + address);
      }),
      m_serial(m_ini), m_web(WebClientSetup::fromConfig(m_ini, programFolder, m_transport)), m_session(clientSlot()),
      m_unit(m_serial), m_users(m_settings, m_ini), m_ownAddress(probe, view),
      m_mailer(m_ini, m_settings, m_log, m_session, m_users, m_ownAddress, view, clock),
      m_poller(m_unit, m_session, m_log, clock, view), m_unitLink(m_serial, m_unit, m_poller, m_log, m_ini, view),
      m_alertMails(m_ini, m_log, m_mailer, m_users, m_ownAddress, clock),
      m_interpreter(
          {clientSlot(), m_session, m_users, m_loginThrottle, m_mailer, m_unit, m_poller, m_ini, m_log, view}),
      m_listener(clientSlot(), m_session, m_interpreter, m_ini, m_log, view), m_fireAcknowledgement(SIGUSR1)
{
    connect(&m_fireAcknowledgement, &SignalBridge::raised, &m_unitLink, &UnitLink::acknowledgeFireAlert);
    connect(&m_listener, &ClientListener::hostingStarted, this, &ServerCore::announceListeningPorts);
    m_unitLink.setIntervals(timing.unitGreetingMs, timing.unitPollMs, timing.unitRetryMs);
    m_mailer.setReplyTickInterval(timing.smtpReplyTickMs);
    connect(&m_poller, &StatusPoller::fireAlert, &m_alertMails, &AlertMails::fireReported);
    connect(&m_unitLink, &UnitLink::linkLost, &m_alertMails, &AlertMails::linkLost);
    connect(&m_unitLink, &UnitLink::linkBack, &m_alertMails, &AlertMails::linkBack);
    m_listener.setLoginTimeoutSecondMs(timing.loginSecondMs);
    m_listener.setRelistenInterval(timing.relistenMs);
    // The login delay starts at one login second and is capped at sixty of them: with
    // loginSecondMs 1000, the first delay is 1000 ms and none exceeds 60000 ms.
    LoginThrottle::Schedule schedule;
    schedule.firstDelayMs = timing.loginSecondMs;
    schedule.maxDelayMs = 60 * timing.loginSecondMs;
    m_loginThrottle.setSchedule(schedule);
    // One guard for both ports, so that churn counts wherever it comes from.
    m_transport.setChurnGuard(&m_churn);
    // Without the web client, clientSlot() is m_transport, so this hands it the same guard a
    // second time.
    clientSlot().setChurnGuard(&m_churn);
    // transport is set only when section Web of Config.ini enabled the web client.
    if (m_web.transport) {
        m_web.transport->setChurnGuard(&m_churn);
        connect(m_web.transport.get(), &WebClientTransport::notice, this,
                [this](const QString& text) { m_log.WriteProtocol(QStringLiteral("Server"), text); });
    }
}

ServerCore::~ServerCore() = default;

void ServerCore::StartUp()
{
    if (SettingsStore::makePrivate())
        qCWarning(lcConfig).noquote() << "the settings store" << SettingsStore::filePath()
                                      << "and its folder were readable by others; made private to the user";
    // An empty COM value means none was stored yet: port 1 is used and written back, so the next
    // start reads it.
    const QString com = m_ini.ReadINI(QStringLiteral("COM"), QStringLiteral("Config"));
    if (com.isEmpty()) {
        m_serial.setPortNumber(1);
        m_ini.WriteINI(QStringLiteral("COM"), QStringLiteral("1"), QStringLiteral("Config"));
    } else {
        // A hand-edited value that is no whole number counts as 0 and then fails to open like a missing port.
        m_serial.setPortNumber(com.trimmed().toInt());
    }
    m_ownAddress.UpdateOnlineState();
    m_view.setStatusPanel(3, QStringLiteral("Com%1").arg(m_serial.portNumber()));
    m_view.setStatusPanel(4, TimeText(m_clock.now().time()));
    if (m_settings.GetSetting(QStringLiteral("Admin"), QStringLiteral("Name")).isEmpty())
        m_view.openAdminRegistration();
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("online"));
    // Offline, the view drops its mail controls and no start-up mail is sent; online, the mail
    // window opens only when StartUp holds exactly SendMail.
    if (m_ownAddress.offline())
        m_view.enterOfflineMode();
    else if (m_ini.ReadINI(QStringLiteral("StartUp"), QStringLiteral("SendMail")) == QStringLiteral("SendMail"))
        m_mailer.OpenMailWindow(true);
    // Unattended operation: a server restarted after a power cut serves again with nobody at the screen.
    if (m_ini.ReadINI(QStringLiteral("AutoHost"), QStringLiteral("Config")) == QStringLiteral("True"))
        m_listener.toggleHosting();
    // Only the exact text True turns AutoHost or AutoConnect on; retrying is switched on before
    // the unit link is first toggled.
    if (m_ini.ReadINI(QStringLiteral("AutoConnect"), QStringLiteral("Config")) == QStringLiteral("True")) {
        m_unitLink.startRetrying();
        m_unitLink.toggleUnitLink();
    }
}

QString ServerCore::webAddress() const
{
    if (!m_web.transport || m_web.transport->state() == ClientTransport::State::Closed)
        return {};
    QString host = m_ownAddress.address();
    if (host.isEmpty())
        host = m_ownAddress.GetInterfaceIP();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("%1://%2:%3/")
        .arg(m_web.transport->secure() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(m_web.slot->secondPort());
}

QStringList ServerCore::listeningPortLines() const
{
    QStringList lines;
    if (m_listener.hosting())
        lines.append(QStringLiteral("roomserver: client port %1").arg(m_listener.listeningPort()));
    const QString web = webAddress();
    if (!web.isEmpty())
        lines.append(QStringLiteral("roomserver: web client ") + web);
    return lines;
}

void ServerCore::announceListeningPorts()
{
    // The stream flushes when it goes out of scope at the end of this method, so each announcement
    // reaches standard output at once.
    QTextStream out(stdout);
    for (const QString& line : listeningPortLines())
        out << line << '\n';
    m_view.showWebAddress(webAddress());
}

void ServerCore::Shutdown()
{
    // The disconnect line must go out before the slot closes, since SendToClient drops text unless
    // a client is connected; likewise the sign-off byte is written before the serial port closes.
    m_session.SendToClient(QStringLiteral("[DISCONNECT]due to service work"));
    m_log.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Exit\r\n"));
    clientSlot().close();
    if (m_serial.isOpen()) {
        m_unit.SendToUnit(UnitByte::SignOff);
        m_serial.close();
    }
}
