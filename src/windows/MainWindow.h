#pragma once

#include "view/ServerView.h"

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
class ServerCore;
class PortSettingsWindow;
class RoomSettingsWindow;
class MailSettingsWindow;
class MailProgressWindow;

// The main window: two frames with their buttons, displays and LEDs, the menu, the status bar. It shows
// what the modules report and forwards its events to them.
class MainWindow : public QMainWindow, public ServerView
{
    Q_OBJECT

public:
    MainWindow(const QString& programFolder, const Clock& clock, const NetworkProbe& probe, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load: runs before the window is first shown.
    void StartUp();
    // The Exit button: shutdown, then the program ends.
    void exitProgram();
    ServerCore& server() { return *m_server; }

    // ServerView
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
    void clockTick();

    std::unique_ptr<ServerCore> m_server;
    QPushButton* m_unitButton = nullptr;
    QPushButton* m_hostButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    LcdDisplay* m_unitDisplay = nullptr;
    LcdDisplay* m_clientDisplay = nullptr;
    LedIndicator* m_clientLed = nullptr;
    LedIndicator* m_unitLed = nullptr;
    QGroupBox* m_frmClient = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_panels[4] = {};
    QAction* m_mnuMailSettings = nullptr;
    QAction* m_mnuPortSettings = nullptr;
    QAction* m_mnuRoomSettings = nullptr;
    QAction* m_mnuUser = nullptr;
    QAction* m_mnuSend = nullptr;
    QAction* m_mnuInfo = nullptr;
    QTimer m_clockTimer;
    QPointer<QMessageBox> m_operatorNote;
    QPointer<PortSettingsWindow> m_portSettings;
    QPointer<RoomSettingsWindow> m_roomSettings;
    QPointer<MailSettingsWindow> m_mailSettings;
    QPointer<MailProgressWindow> m_sendMail;
    bool m_shutDown = false;
    std::unique_ptr<AdminWindows> m_adminWindows;
};
