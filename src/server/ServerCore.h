#pragma once

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "log/ActionLog.h"
#include "mail/AlertMails.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "platform/SignalBridge.h"
#include "protocol/ClientInterpreter.h"
#include "protocol/ClientListener.h"
#include "protocol/LoginThrottle.h"
#include "server/WebClientSetup.h"
#include "session/ClientSession.h"
#include "transport/ChurnGuard.h"
#include "transport/TcpClientTransport.h"
#include "transport/UnitSerialPort.h"
#include "unit/StatusPoller.h"
#include "unit/UnitChannel.h"
#include "unit/UnitLink.h"
#include "users/UserDirectory.h"

#include <QObject>

class Clock;
class NetworkProbe;
class ServerView;
struct Timing;

// The server without its window: builds every part with just what that part uses, and runs start-up and
// shutdown. Whoever shows the server hands in a view; the parts tell it what changes.
class ServerCore : public QObject
{
    Q_OBJECT

public:
    ServerCore(const QString& programFolder, ServerView& view, const Clock& clock, const NetworkProbe& probe,
               const Timing& timing, QObject* parent = nullptr);
    ~ServerCore() override;

    void StartUp();
    void Shutdown();

    // Where a browser finds the web client while it listens ("http://203.0.113.7:35480/"): the own address,
    // else the first address of an interface that is up; empty while the web client is off.
    QString webAddress() const;
    // One line per port that listens, as start-up prints them on standard output.
    QStringList listeningPortLines() const;

    // The parts, for the window's controls and for tests.
    IniFile& ini() { return m_ini; }
    SettingsStore& settings() { return m_settings; }
    ActionLog& log() { return m_log; }
    UnitSerialPort& serial() { return m_serial; }
    TcpClientTransport& transport() { return m_transport; }
    // The web client's transport when it is on, else none; the client slot is then shared with it.
    WebClientTransport* webTransport() { return m_web.transport.get(); }
    ClientTransport& clientSlot() { return m_web.slot ? *m_web.slot : static_cast<ClientTransport&>(m_transport); }
    ClientSession& session() { return m_session; }
    UnitChannel& unit() { return m_unit; }
    UserDirectory& users() { return m_users; }
    LoginThrottle& loginThrottle() { return m_loginThrottle; }
    ChurnGuard& churnGuard() { return m_churn; }
    OwnAddress& ownAddress() { return m_ownAddress; }
    Mailer& mailer() { return m_mailer; }
    StatusPoller& poller() { return m_poller; }
    UnitLink& unitLink() { return m_unitLink; }
    AlertMails& alertMails() { return m_alertMails; }
    ClientInterpreter& interpreter() { return m_interpreter; }
    ClientListener& listener() { return m_listener; }

private:
    // Hosting has started: the operator and standard output learn where clients reach the room.
    void announceListeningPorts();

    ServerView& m_view;
    const Clock& m_clock;
    IniFile m_ini;
    SettingsStore m_settings;
    ActionLog m_log;
    ChurnGuard m_churn;
    UnitSerialPort m_serial;
    TcpClientTransport m_transport;
    WebClientSetup m_web;
    ClientSession m_session;
    UnitChannel m_unit;
    UserDirectory m_users;
    LoginThrottle m_loginThrottle;
    OwnAddress m_ownAddress;
    Mailer m_mailer;
    StatusPoller m_poller;
    UnitLink m_unitLink;
    AlertMails m_alertMails;
    ClientInterpreter m_interpreter;
    ClientListener m_listener;
    // SIGUSR1: the acknowledgement of a fire alert on a server without a window.
    SignalBridge m_fireAcknowledgement;
};
