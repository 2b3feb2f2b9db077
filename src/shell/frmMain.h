/*
 * Declares the main window, which owns the RoomServer and implements MainView so that the server's
 * code reaches the displays, LEDs, buttons, menu and status panels only through that interface.
 * main() builds it from the program folder, a Clock and a NetworkProbe, calls StartUp before show,
 * and ends the event loop on shutdownFinished. The process's termination signal also leads into
 * cmdExit_Click, just as the Exit button does.
 */
#pragma once

#include "shell/MainView.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

class AdminWindows;
class Clock;
class LcdDisplay;
class LedIndicator;
class NetworkProbe;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class RoomServer;
class frmPortSettings;
class frmRoomSettings;
class frmMailSettings;
class frmSendMail;

// The main window: two frames with their buttons, displays and LEDs, the menu, the status bar. It shows
// what the modules report and forwards its events to them.
class frmMain : public QMainWindow, public MainView
{
    Q_OBJECT

public:
    frmMain(const QString& programFolder, const Clock& clock, const NetworkProbe& probe, QWidget* parent = nullptr);
    // Must be defined where AdminWindows and RoomServer are complete types, as std::unique_ptr
    // members of forward-declared types require.
    ~frmMain() override;

    // The window's load: runs before the window is first shown.
    void StartUp();
    // The Exit button: shutdown, then the program ends.
    void cmdExit_Click();
    // Dereferences m_server without a check, so it relies on the server having been created.
    RoomServer& server() { return *m_server; }

    // MainView
    void setDisplayText(int display, const QString& text, bool longText) override;
    void setClientLed(bool active) override;
    void setUnitLed(bool active) override;
    void setHostPicture(bool active) override;
    void setConnectUnitPicture(bool active) override;
    void setConnectUnitEnabled(bool enabled) override;
    bool connectUnitEnabled() const override;
    void setPortMenuEnabled(bool enabled) override;
    void setClientFrameCaption(const QString& caption) override;
    void setStatusPanel(int panel, const QString& text) override;
    QString statusPanel(int panel) const override;
    void enterOfflineMode() override;
    void showMessageBox(const QString& text, BoxIcon icon) override;
    void notifyOperator(const QString& text) override;
    void openAdminRegistration() override;
    void showMailWindow() override;

signals:
    // Shutdown has run; the program ends now.
    void shutdownFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QGroupBox* buildFrame(const QString& title, QPushButton* button, const QString& ledCaption, LedIndicator* led,
                          LcdDisplay* display);
    void mnuInfo_Click();
    void mnuPortSettings_Click();
    void mnuRoomSettings_Click();
    void mnuMailSettings_Click();
    void mnuSend_Click();
    void Timer2_Timer();

    std::unique_ptr<RoomServer> m_server;
    QPushButton* m_cmdConnectUnit = nullptr;
    QPushButton* m_cmdHost = nullptr;
    QPushButton* m_cmdExit = nullptr;
    LcdDisplay* m_lcd1 = nullptr;
    LcdDisplay* m_lcd2 = nullptr;
    LedIndicator* m_led1 = nullptr;
    LedIndicator* m_led2 = nullptr;
    QGroupBox* m_frmClient = nullptr;
    QLabel* m_label1 = nullptr;
    // Four status panel labels, null until the window builds them.
    QLabel* m_panels[4] = {};
    QAction* m_mnuMailSettings = nullptr;
    QAction* m_mnuPortSettings = nullptr;
    QAction* m_mnuRoomSettings = nullptr;
    QAction* m_mnuUser = nullptr;
    QAction* m_mnuSend = nullptr;
    QAction* m_mnuInfo = nullptr;
    // Held by value, so it stops and goes away together with the window.
    QTimer m_timer2;
    // These QPointers turn null by themselves once the message box or window they point at is
    // deleted, so a closed one is never left dangling.
    QPointer<QMessageBox> m_operatorNote;
    QPointer<frmPortSettings> m_portSettings;
    QPointer<frmRoomSettings> m_roomSettings;
    QPointer<frmMailSettings> m_mailSettings;
    QPointer<frmSendMail> m_sendMail;
    bool m_shutDown = false;
    std::unique_ptr<AdminWindows> m_adminWindows;
};
