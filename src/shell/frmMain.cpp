/*
 * Builds the main window: a unit frame and a client frame, each with a picture button, LED and
 * LCD, plus an offline note, an exit button, four status panels and the menus. It owns the
 * RoomServer, hands itself in as its view, forwards button and menu clicks to it, and carries out
 * the server's view calls on those widgets. A one-minute timer refreshes the clock panel; Exit and
 * closing the window share one shutdown that runs once.
 */
#include "shell/frmMain.h"

#include "config/frmPortSettings.h"
#include "config/frmRoomSettings.h"
#include "log/Clock.h"
#include "log/DateTexts.h"
#include "mail/frmMailSettings.h"
#include "mail/frmSendMail.h"
#include "shell/LcdDisplay.h"
#include "shell/LedIndicator.h"
#include "shell/MessageBox.h"
#include "shell/PictureButton.h"
#include "shell/RoomServer.h"
#include "users/AdminWindows.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Shown in panel 1 and as its tooltip, so the whole text can be read when the panel is narrow.
const QString StatusText = QStringLiteral("Raumkomponentensteuerung über TCP/IP");

} // namespace

// The server is built before any widget below exists, with *this as its view, so view calls that
// reach m_lcd1 and the other widgets must not happen while RoomServer is being constructed.
frmMain::frmMain(const QString& programFolder, const Clock& clock, const NetworkProbe& probe, QWidget* parent)
    : QMainWindow(parent), m_server(std::make_unique<RoomServer>(programFolder, *this, clock, probe))
{
    setWindowTitle(QStringLiteral("Tessaro TCP-Server"));
    setObjectName(QStringLiteral("frmMain"));
    buildMenu();

    m_cmdConnectUnit = pictureButton(QStringLiteral("Connect / Disconnect"), "unit-idle", "cmdConnectUnit");
    m_cmdHost = pictureButton(QStringLiteral("Host / Disconnect"), "client-idle", "cmdHost");
    m_lcd1 = new LcdDisplay;
    m_lcd1->setObjectName(QStringLiteral("LCD1"));
    m_lcd2 = new LcdDisplay;
    m_lcd2->setObjectName(QStringLiteral("LCD2"));
    m_led1 = new LedIndicator;
    m_led1->setObjectName(QStringLiteral("Led1"));
    m_led2 = new LedIndicator;
    m_led2->setObjectName(QStringLiteral("Led2"));
    m_lcd1->setText(QStringLiteral("waiting..."), false);
    m_lcd2->setText(QStringLiteral("waiting..."), false);

    // The pairs cross: the unit frame holds LCD1 with Led2, and the client frame holds Led1 with
    // LCD2, matching setUnitLed, setClientLed and display 1 on LCD1.
    auto* frame1 =
        buildFrame(QStringLiteral("Unit Messages"), m_cmdConnectUnit, QStringLiteral("Unit active:"), m_led2, m_lcd1);
    frame1->setObjectName(QStringLiteral("Frame1"));
    m_frmClient =
        buildFrame(QStringLiteral("Client Messages"), m_cmdHost, QStringLiteral("Client active:"), m_led1, m_lcd2);
    m_frmClient->setObjectName(QStringLiteral("frmClient"));

    m_label1 = new QLabel(QStringLiteral("NOTE: If you wish the Server to be online, please close Tessaro Server, "
                                         "build up a connection to the net and restart Tessaro Server."));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    // Hidden until enterOfflineMode shows it.
    m_label1->hide();

    m_cmdExit = pictureButton(QStringLiteral("Exit"), "exit", "cmdExit");
    auto* exitRow = new QHBoxLayout;
    exitRow->addWidget(m_label1, 1);
    exitRow->addWidget(m_cmdExit, 0, Qt::AlignRight | Qt::AlignBottom);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(frame1);
    layout->addWidget(m_frmClient);
    layout->addLayout(exitRow);
    setCentralWidget(central);
    setMinimumWidth(600);

    // Panel n lives in m_panels[n - 1]; only panel 1 stretches, and the others keep the width of
    // their text.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setContentsMargins(6, 0, 6, 0);
        statusBar()->addPermanentWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[0]->setText(StatusText);
    m_panels[0]->setToolTip(StatusText);

    connect(m_cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(m_cmdHost, &QPushButton::clicked, this, [this] { m_server->listener().cmdHost_Click(); });
    connect(m_cmdConnectUnit, &QPushButton::clicked, this, [this] { m_server->unitLink().cmdConnectUnit_Click(); });
    // Panel 4 is refreshed every 60 s, so between ticks it can be up to a minute behind.
    m_timer2.setInterval(60000);
    connect(&m_timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    m_timer2.start();

    // Built after all widgets; the User menu is wired only here because it needs this object.
    m_adminWindows = std::make_unique<AdminWindows>(*this, m_server->settings(), m_server->ini(), m_server->users());
    connect(m_mnuUser, &QAction::triggered, m_adminWindows.get(), &AdminWindows::showLogin);
}

frmMain::~frmMain() = default;

// Creates the Settings menu with Mail, Port, Room and User, and puts Send Mails and ? on the bar;
// User gets its handler in the constructor.
void frmMain::buildMenu()
{
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    settings->setObjectName(QStringLiteral("mnuSettings"));
    m_mnuMailSettings = settings->addAction(QStringLiteral("&Mail..."));
    m_mnuMailSettings->setObjectName(QStringLiteral("mnuMailSettings"));
    m_mnuPortSettings = settings->addAction(QStringLiteral("&Port..."));
    m_mnuPortSettings->setObjectName(QStringLiteral("mnuPortSettings"));
    m_mnuRoomSettings = settings->addAction(QStringLiteral("&Room..."));
    m_mnuRoomSettings->setObjectName(QStringLiteral("mnuRoomSettings"));
    m_mnuUser = settings->addAction(QStringLiteral("&User..."));
    m_mnuUser->setObjectName(QStringLiteral("mnuUser"));
    m_mnuSend = menuBar()->addAction(QStringLiteral("Send &Mails"));
    m_mnuSend->setObjectName(QStringLiteral("mnuSend"));
    m_mnuInfo = menuBar()->addAction(QStringLiteral("&?"));
    m_mnuInfo->setObjectName(QStringLiteral("mnuInfo"));

    connect(m_mnuPortSettings, &QAction::triggered, this, &frmMain::mnuPortSettings_Click);
    connect(m_mnuRoomSettings, &QAction::triggered, this, &frmMain::mnuRoomSettings_Click);
    connect(m_mnuMailSettings, &QAction::triggered, this, &frmMain::mnuMailSettings_Click);
    connect(m_mnuSend, &QAction::triggered, this, &frmMain::mnuSend_Click);
    connect(m_mnuInfo, &QAction::triggered, this, &frmMain::mnuInfo_Click);
}

// Top row: button, stretch, LED caption and LED, with the display below; the layouts reparent
// every widget to the frame.
QGroupBox* frmMain::buildFrame(const QString& title, QPushButton* button, const QString& ledCaption, LedIndicator* led,
                               LcdDisplay* display)
{
    auto* frame = new QGroupBox(title);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch();
    row->addWidget(new QLabel(ledCaption));
    row->addWidget(led);
    auto* column = new QVBoxLayout(frame);
    column->addLayout(row);
    column->addWidget(display);
    return frame;
}

// Not run by the constructor: the owner calls it once the window is built.
void frmMain::StartUp()
{
    m_server->StartUp();
}

void frmMain::cmdExit_Click()
{
    // Runs at most once: Exit followed by closing the window shuts down once and emits
    // shutdownFinished once.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_timer2.stop();
    m_server->Shutdown();
    emit shutdownFinished();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    cmdExit_Click();
    // Closing is always accepted, after the shutdown.
    event->accept();
}

void frmMain::Timer2_Timer()
{
    setStatusPanel(4, TimeText(m_server->clock().now().time()));
}

void frmMain::mnuInfo_Click()
{
    MessageBox::show(this, RoomServer::infoText(), QMessageBox::Information, QStringLiteral("Info"));
}

void frmMain::mnuPortSettings_Click()
{
    // The guard itself tells the operator why the dialog stays shut.
    if (!m_server->portSettingsAllowed())
        return;
    // Created on first use as a child of this window, then shown and raised again each time.
    if (!m_portSettings)
        m_portSettings = new frmPortSettings(*m_server, this);
    m_portSettings->show();
    m_portSettings->raise();
}

void frmMain::mnuRoomSettings_Click()
{
    if (!m_roomSettings)
        m_roomSettings = new frmRoomSettings(*m_server, this);
    m_roomSettings->show();
    m_roomSettings->raise();
}

void frmMain::mnuMailSettings_Click()
{
    if (!m_mailSettings)
        m_mailSettings = new frmMailSettings(m_server->ini(), this);
    m_mailSettings->show();
    m_mailSettings->raise();
}

void frmMain::mnuSend_Click()
{
    m_server->mail().SendMailsCommand();
}

// Any number but 1 goes to LCD2; ShowMessage passes only 1 or 2.
void frmMain::setDisplayText(int display, const QString& text, bool longText)
{
    (display == 1 ? m_lcd1 : m_lcd2)->setText(text, longText);
}

void frmMain::setClientLed(bool active)
{
    m_led1->setActive(active);
}

void frmMain::setUnitLed(bool active)
{
    m_led2->setActive(active);
}

void frmMain::setHostPicture(bool active)
{
    m_cmdHost->setIcon(picture(active ? "client-active" : "client-idle"));
}

void frmMain::setConnectUnitPicture(bool active)
{
    m_cmdConnectUnit->setIcon(picture(active ? "unit-active" : "unit-idle"));
}

void frmMain::setConnectUnitEnabled(bool enabled)
{
    m_cmdConnectUnit->setEnabled(enabled);
}

// UnitLink's retry reads this and skips a try while the button is disabled.
bool frmMain::connectUnitEnabled() const
{
    return m_cmdConnectUnit->isEnabled();
}

void frmMain::setPortMenuEnabled(bool enabled)
{
    m_mnuPortSettings->setEnabled(enabled);
}

void frmMain::setClientFrameCaption(const QString& caption)
{
    m_frmClient->setTitle(caption);
}

// Numbers outside 1 to 4 are ignored; statusPanel returns the empty text for them.
void frmMain::setStatusPanel(int panel, const QString& text)
{
    if (panel >= 1 && panel <= 4)
        m_panels[panel - 1]->setText(text);
}

QString frmMain::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 4 ? m_panels[panel - 1]->text() : QString();
}

// Nothing in this window enables mail settings again or shows Send Mails again.
void frmMain::enterOfflineMode()
{
    m_mnuMailSettings->setEnabled(false);
    m_mnuSend->setVisible(false);
    m_label1->show();
}

void frmMain::showMessageBox(const QString& text, BoxIcon icon)
{
    // Exclamation maps to a warning, Information to information, and any other icon to none.
    const QMessageBox::Icon boxIcon = icon == BoxIcon::Exclamation   ? QMessageBox::Warning
                                      : icon == BoxIcon::Information ? QMessageBox::Information
                                                                     : QMessageBox::NoIcon;
    MessageBox::show(this, text, boxIcon);
}

void frmMain::notifyOperator(const QString& text)
{
    // A note that is still open gets the new text in the same box instead of a second box.
    if (!m_operatorNote) {
        m_operatorNote =
            new QMessageBox(QMessageBox::NoIcon, MessageBox::applicationTitle(), text, QMessageBox::Ok, this);
        m_operatorNote->setObjectName(QStringLiteral("operatorNote"));
        // Qt deletes the box when it is closed.
        m_operatorNote->setAttribute(Qt::WA_DeleteOnClose);
        m_operatorNote->setModal(false);
    }
    m_operatorNote->setText(text);
    m_operatorNote->show();
}

void frmMain::openAdminRegistration()
{
    m_adminWindows->showRegistration();
}

void frmMain::showMailWindow()
{
    // Without a current mail window, nothing is shown.
    MailWindow* window = m_server->mail().window();
    if (!window)
        return;
    // A widget of a released window stays on screen beside the new one until it is closed.
    if (!m_sendMail || m_sendMail->mailWindow() != window)
        m_sendMail = new frmSendMail(*window, this);
    m_sendMail->show();
    m_sendMail->raise();
}
