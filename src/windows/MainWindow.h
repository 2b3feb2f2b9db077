#pragma once

#include "view/ServerView.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class ActionLog;
class AdminWindows;
class ClientListener;
class ClientSession;
class Clock;
class IniFile;
class Mailer;
class LcdDisplay;
class LedIndicator;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QTimer;
class SettingsStore;
class UnitLink;
class UnitSerialPort;
class UserDirectory;
class PortSettingsWindow;
class RoomPanel;
class RoomSettingsWindow;
class RetryCountdown;
class WindowPlaces;
class MailSettingsWindow;
class MailProgressWindow;

// The main window: two frames with their buttons, displays and LEDs, the menu, the status bar. It shows
// what the core tells it and hands the operator's commands to the parts that carry them out.
class MainWindow : public QMainWindow, public ServerView
{
    Q_OBJECT

public:
    // What the window's controls work on.
    struct Parts
    {
        ClientListener& listener;
        UnitLink& unitLink;
        Mailer& mailer;
        IniFile& ini;
        SettingsStore& settings;
        UserDirectory& users;
        UnitSerialPort& serial;
        ClientSession& session;
        ActionLog& log;
        const Clock& clock;
    };

    explicit MainWindow(const Parts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program ends once: at once for a termination signal or the end of the desktop session, after the
    // operator's Exit button or the window's close once operatorConfirmsExit agrees.
    void exitProgram();

    // ServerView
    void setDisplayText(int display, const QString& text, bool longText) override;
    void setClientLed(bool active) override;
    void setUnitLed(bool active) override;
    void setHostPicture(bool active) override;
    void setConnectUnitPicture(bool active) override;
    void setConnectUnitEnabled(bool enabled) override;
    void setNextUnitTry(int milliseconds) override;
    void setPortMenuEnabled(bool enabled) override;
    void setClientFrameCaption(const QString& caption) override;
    void setStatusPanel(int panel, const QString& text) override;
    void enterOfflineMode() override;
    void showMessageBox(const QString& text, BoxIcon icon) override;
    void notifyOperator(const QString& text) override;
    void openAdminRegistration() override;
    void showMailWindow(MailProgress& progress) override;
    void showRoomState(const RoomState& state) override;
    void showFireAlert(const std::optional<QDateTime>& raisedAt) override;
    void showWebAddress(const QString& address) override;

signals:
    // The operator ends the program: the core shuts down, then the program ends.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QGroupBox* buildFrame(const QString& title, QPushButton* button, const QString& ledCaption, LedIndicator* led,
                          LcdDisplay* display);
    // Asks the operator before ending a client's session or a mail; true when nothing is cut short.
    bool operatorConfirmsExit();
    void cmdExit_Click();
    // The unit button's tool tip says what a press does now.
    void describeUnitButton();
    void mnuInfo_Click();
    void mnuPortSettings_Click();
    void mnuRoomSettings_Click();
    void mnuMailSettings_Click();
    void mnuSend_Click();
    void scheduleClockTick();
    void clockTick();
    void acknowledgeFireAlert();

    Parts m_parts;
    QPushButton* m_unitButton = nullptr;
    QPushButton* m_hostButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    LcdDisplay* m_unitDisplay = nullptr;
    LcdDisplay* m_clientDisplay = nullptr;
    LedIndicator* m_clientLed = nullptr;
    LedIndicator* m_unitLed = nullptr;
    QGroupBox* m_frmClient = nullptr;
    QLabel* m_label1 = nullptr;
    RetryCountdown* m_unitRetry = nullptr;
    bool m_unitUp = false;
    bool m_fireReported = false;
    QLabel* m_panels[4] = {};
    QAction* m_mnuMailSettings = nullptr;
    QAction* m_mnuPortSettings = nullptr;
    QAction* m_mnuRoomSettings = nullptr;
    QAction* m_mnuUser = nullptr;
    QAction* m_mnuSend = nullptr;
    QAction* m_mnuInfo = nullptr;
    RoomPanel* m_roomPanel = nullptr;
    QTimer* m_clockTimer = nullptr;
    QPointer<QMessageBox> m_operatorNote;
    QPointer<PortSettingsWindow> m_portSettings;
    QPointer<RoomSettingsWindow> m_roomSettings;
    QPointer<MailSettingsWindow> m_mailSettings;
    QPointer<MailProgressWindow> m_sendMail;
    bool m_shutDown = false;
    std::unique_ptr<WindowPlaces> m_places;
    std::unique_ptr<AdminWindows> m_adminWindows;
};
