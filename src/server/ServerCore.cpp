#include "server/ServerCore.h"

#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "view/ServerView.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcServer, "roomserver")

ServerCore::ServerCore(const QString& programFolder, ServerView& view, const Clock& clock, const NetworkProbe& probe,
                       QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_view(view), m_clock(clock),
      m_ini(programFolder + QStringLiteral("/Config.ini")), m_protocol(programFolder, clock), m_serial(m_ini),
      m_clientSocket(), m_comm(m_clientSocket, m_serial), m_users(m_settings, m_ini), m_ownAddress(probe, view),
      m_mail(m_ini, m_protocol, m_state, m_comm, m_users, view, clock), m_interpreter(*this), m_listener(*this),
      m_unitLink(*this)
{
}

ServerCore::~ServerCore() = default;

void ServerCore::StartUp()
{
    if (SettingsStore::makePrivate())
        qCWarning(lcServer).noquote() << "the settings store" << SettingsStore::filePath()
                                      << "and its folder were readable by others; made private to the user";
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
    m_protocol.WriteProtocol(QStringLiteral("Server"), QStringLiteral("online"));
    if (isOffline())
        m_view.enterOfflineMode();
    else if (m_ini.ReadINI(QStringLiteral("StartUp"), QStringLiteral("SendMail")) == QStringLiteral("SendMail"))
        m_mail.OpenMailWindow(true);
    // Unattended operation: a server restarted after a power cut serves again with nobody at the screen.
    if (m_ini.ReadINI(QStringLiteral("AutoHost"), QStringLiteral("Config")) == QStringLiteral("True"))
        m_listener.toggleHosting();
    if (m_ini.ReadINI(QStringLiteral("AutoConnect"), QStringLiteral("Config")) == QStringLiteral("True")) {
        m_unitLink.startRetrying();
        m_unitLink.toggleUnitLink();
    }
}

void ServerCore::Shutdown()
{
    m_comm.SendToClient(QStringLiteral("[DISCONNECT]due to service work"));
    m_protocol.WriteProtocol(QStringLiteral("Server"), QStringLiteral("Exit\r\n"));
    m_clientSocket.close();
    if (m_serial.isOpen()) {
        m_comm.SendToUnit('<');
        m_serial.close();
    }
}

bool ServerCore::portSettingsAllowed()
{
    if (!m_serial.isOpen())
        return true;
    m_view.showMessageBox(QStringLiteral("Close Connection to Unit first, please."), ServerView::BoxIcon::None);
    return false;
}

bool ServerCore::isOffline() const
{
    return m_view.statusPanel(OwnAddress::OwnIPPanel) == QStringLiteral("Offline");
}

QString ServerCore::infoText()
{
    return QStringLiteral("Raumkomponentensteuerung über TCP/IP \r\n\r\nServer Modul \r\n\r\n"
                          "roomserver %1 - room control over TCP/IP")
        .arg(QStringLiteral(PROJECT_VERSION));
}
