/*
 * Declares the owner of the window's non-widget state: configuration, logs, transports, shared
 * state and modules, which the window and the modules reach through reference accessors.
 */
#pragma once

#include "config/IniFile.h"
#include "config/SettingsStore.h"
#include "log/ProtocolLog.h"
#include "mail/GetDynamicIPModul.h"
#include "mail/SendMailModul.h"
#include "protocol/ClientInterpreter.h"
#include "protocol/CommModul.h"
#include "protocol/LoginThrottle.h"
#include "shell/ClientListener.h"
#include "shell/ClientSocketControl.h"
#include "shell/SerialPortControl.h"
#include "shell/SharedState.h"
#include "shell/UnitLink.h"
#include "users/UserDirectory.h"

#include <QObject>

class Clock;
class MainView;
class NetworkProbe;

// Everything the main window owns apart from its widgets: the transports, the program-wide state and
// the modules, with start-up and shutdown. The window forwards its events here.
class RoomServer : public QObject
{
    Q_OBJECT

public:
    RoomServer(const QString& programFolder, MainView& view, const Clock& clock, const NetworkProbe& probe,
               QObject* parent = nullptr);
    ~RoomServer() override;

    void StartUp();
    void Shutdown();

    // The "&Port..." guard: false, after telling the operator, while the serial port is open.
    bool portSettingsAllowed();
    bool isOffline() const;
    // The text of the Info box, which frmMain shows from its ? menu.
    static QString infoText();

    const QString& programFolder() const { return m_programFolder; }
    // The window is held by reference only; in frmMain this object is owned by the window, so the
    // window outlives it.
    MainView& view() { return m_view; }
    const Clock& clock() const { return m_clock; }
    IniFile& ini() { return m_ini; }
    SettingsStore& settings() { return m_settings; }
    ProtocolLog& protocol() { return m_protocol; }
    SharedState& state() { return m_state; }
    SerialPortControl& serial() { return m_serial; }
    ClientSocketControl& clientSocket() { return m_clientSocket; }
    CommModul& comm() { return m_comm; }
    UserDirectory& users() { return m_users; }
    SendMailModul& mail() { return m_mail; }
    ClientInterpreter& interpreter() { return m_interpreter; }
    ClientListener& listener() { return m_listener; }
    UnitLink& unitLink() { return m_unitLink; }
    LoginThrottle& loginThrottle() { return m_loginThrottle; }

private:
    // Fields are built in this order, so a field whose constructor uses another must come after
    // it; UnitLink's constructor reaches serial() and view(), so m_serial precedes m_unitLink.
    QString m_programFolder;
    MainView& m_view;
    const Clock& m_clock;
    IniFile m_ini;
    SettingsStore m_settings;
    ProtocolLog m_protocol;
    // One instance, read and written by several modules through state().
    SharedState m_state;
    SerialPortControl m_serial;
    ClientSocketControl m_clientSocket;
    CommModul m_comm;
    UserDirectory m_users;
    LoginThrottle m_loginThrottle;
    // Has no accessor: only RoomServer's own code reaches it.
    GetDynamicIPModul m_ownAddress;
    SendMailModul m_mail;
    ClientInterpreter m_interpreter;
    ClientListener m_listener;
    UnitLink m_unitLink;
};
