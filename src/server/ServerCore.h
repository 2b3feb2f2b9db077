#pragma once

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "log/ActionLog.h"
#include "mail/Mailer.h"
#include "mail/OwnAddress.h"
#include "protocol/ClientInterpreter.h"
#include "protocol/ClientListener.h"
#include "protocol/LoginThrottle.h"
#include "session/CommModul.h"
#include "session/SharedState.h"
#include "transport/TcpClientTransport.h"
#include "transport/UnitSerialPort.h"
#include "unit/UnitLink.h"
#include "users/UserDirectory.h"

#include <QObject>

class Clock;
class ServerView;
class NetworkProbe;

// Everything the main window owns apart from its widgets: the transports, the program-wide state and
// the modules, with start-up and shutdown. The window forwards its events here.
class ServerCore : public QObject
{
    Q_OBJECT

public:
    ServerCore(const QString& programFolder, ServerView& view, const Clock& clock, const NetworkProbe& probe,
               QObject* parent = nullptr);
    ~ServerCore() override;

    void StartUp();
    void Shutdown();

    // The "&Port..." guard: false, after telling the operator, while the serial port is open.
    bool portSettingsAllowed();
    bool isOffline() const;
    static QString infoText();

    const QString& programFolder() const { return m_programFolder; }
    ServerView& view() { return m_view; }
    const Clock& clock() const { return m_clock; }
    IniFile& ini() { return m_ini; }
    SettingsStore& settings() { return m_settings; }
    ActionLog& protocol() { return m_protocol; }
    SharedState& state() { return m_state; }
    UnitSerialPort& serial() { return m_serial; }
    TcpClientTransport& clientSocket() { return m_clientSocket; }
    CommModul& comm() { return m_comm; }
    UserDirectory& users() { return m_users; }
    Mailer& mail() { return m_mail; }
    ClientInterpreter& interpreter() { return m_interpreter; }
    ClientListener& listener() { return m_listener; }
    UnitLink& unitLink() { return m_unitLink; }
    LoginThrottle& loginThrottle() { return m_loginThrottle; }

private:
    QString m_programFolder;
    ServerView& m_view;
    const Clock& m_clock;
    IniFile m_ini;
    SettingsStore m_settings;
    ActionLog m_protocol;
    SharedState m_state;
    UnitSerialPort m_serial;
    TcpClientTransport m_clientSocket;
    CommModul m_comm;
    UserDirectory m_users;
    LoginThrottle m_loginThrottle;
    OwnAddress m_ownAddress;
    Mailer m_mail;
    ClientInterpreter m_interpreter;
    ClientListener m_listener;
    UnitLink m_unitLink;
};
