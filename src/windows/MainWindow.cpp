/*
 * Builds the server's main window: a unit frame and a client frame, each with a toggle button, an
 * LED and an LCD line, beside a room panel, with an exit row and four status bar panels below.
 * Other parts drive it through setters such as setDisplayText, setStatusPanel and showFireAlert.
 * Its buttons and menus call into the listener, unit link, mailer and settings windows held in
 * Parts. Settings windows are made on the first click and raised through WindowPlaces. The exit
 * button, an accepted close and the end of the desktop session all go through exitProgram, which
 * acts once: it stops the clock, saves the window place and emits exitRequested.
 */
#include "windows/MainWindow.h"

#include "mail/Mailer.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "protocol/ClientListener.h"
#include "session/ClientSession.h"
#include "unit/UnitLink.h"
#include "view/RoomState.h"
#include "windows/AdminWindows.h"
#include "windows/LcdDisplay.h"
#include "windows/LedIndicator.h"
#include "windows/MailProgressWindow.h"
#include "windows/MailSettingsWindow.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"
#include "windows/PortSettingsWindow.h"
#include "windows/RetryCountdown.h"
#include "windows/RoomPanel.h"
#include "windows/RoomSettingsWindow.h"
#include "windows/WindowPlaces.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString StatusText = QStringLiteral("Raumkomponentensteuerung über TCP/IP");
QString infoText()
{
    // Each \r\n\r\n pair puts a blank line between the heading lines; %1 takes the PROJECT_VERSION
    // macro given at build time.
    return QStringLiteral("Raumkomponentensteuerung über TCP/IP \r\n\r\nServer Modul \r\n\r\n"
                          "roomserver %1 - room control over TCP/IP")
        .arg(QStringLiteral(PROJECT_VERSION));
}

// What a press of each button does now, and why a greyed menu entry is greyed.
const QString StartHosting = QStringLiteral("Start hosting");
const QString StopHosting = QStringLiteral("Stop hosting");
const QString ConnectUnit = QStringLiteral("Connect the unit");
const QString DisconnectUnit = QStringLiteral("Disconnect the unit");
const QString UnitTrying = QStringLiteral("A connection to the unit is being tried");
const QString UnitLockedByFire = QStringLiteral("Locked after the fire report until the fire alert is acknowledged");
const QString PortMenuGreyed = QStringLiteral("Disconnect the unit first");
const QString MailMenuGreyed = QStringLiteral("The server started offline: restart it with a network connection");

// The tooltip and the accessible description carry the same text, so both the mouse and a screen
// reader learn what a press does now.
void describe(QPushButton* button, const QString& press)
{
    button->setToolTip(press);
    button->setAccessibleDescription(press);
}

// Object names of the status panels in the 1-based order setStatusPanel uses: 3 takes the port, 4
// the clock.
const char* const PanelNames[4] = {"statusText", "ownAddressPanel", "portPanel", "clockPanel"};
constexpr int MinuteMs = 60 * 1000;

} // namespace

MainWindow::MainWindow(const Parts& parts, QWidget* parent) : QMainWindow(parent), m_parts(parts)
{
    setWindowTitle(QStringLiteral("Tessaro TCP-Server"));
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(programIcon());
    buildMenu();

    m_unitButton = pictureButton(QStringLiteral("&Connect / Disconnect"), "unit-idle", "unitButton");
    m_hostButton = pictureButton(QStringLiteral("&Host / Disconnect"), "client-idle", "hostButton");
    m_unitDisplay = new LcdDisplay;
    m_unitDisplay->setObjectName(QStringLiteral("unitDisplay"));
    m_clientDisplay = new LcdDisplay;
    m_clientDisplay->setObjectName(QStringLiteral("clientDisplay"));
    m_clientLed = new LedIndicator;
    m_clientLed->setObjectName(QStringLiteral("clientLed"));
    m_unitLed = new LedIndicator;
    m_unitLed->setObjectName(QStringLiteral("unitLed"));
    // false marks the start text as not long.
    m_unitDisplay->setText(QStringLiteral("waiting..."), false);
    m_clientDisplay->setText(QStringLiteral("waiting..."), false);

    auto* frame1 = buildFrame(QStringLiteral("Unit Messages"), m_unitButton, QStringLiteral("Unit active:"), m_unitLed,
                              m_unitDisplay);
    frame1->setObjectName(QStringLiteral("unitFrame"));
    // The retry countdown goes into the unit frame's column, below its LCD line.
    m_unitRetry = new RetryCountdown;
    frame1->layout()->addWidget(m_unitRetry);
    describe(m_hostButton, StartHosting);
    // describeUnitButton reads the button's enabled state, so it runs only once the button exists.
    describeUnitButton();
    m_frmClient = buildFrame(QStringLiteral("Client Messages"), m_hostButton, QStringLiteral("Client active:"),
                             m_clientLed, m_clientDisplay);
    m_frmClient->setObjectName(QStringLiteral("clientFrame"));

    m_label1 = new QLabel(QStringLiteral("NOTE: If you wish the Server to be online, please close Tessaro Server, "
                                         "build up a connection to the net and restart Tessaro Server."));
    m_label1->setObjectName(QStringLiteral("offlineNote"));
    m_label1->setWordWrap(true);
    // Stays hidden until enterOfflineMode shows it.
    m_label1->hide();

    m_exitButton = pictureButton(QStringLiteral("E&xit"), "exit", "exitButton");
    m_roomPanel = new RoomPanel(m_parts.ini);
    connect(m_roomPanel, &RoomPanel::acknowledgeFireAlertPressed, this, &MainWindow::acknowledgeFireAlert);
    auto* exitRow = new QHBoxLayout;
    exitRow->addWidget(m_label1, 1);
    exitRow->addWidget(m_exitButton, 0, Qt::AlignRight | Qt::AlignBottom);

    auto* displays = new QVBoxLayout;
    displays->addWidget(frame1);
    displays->addWidget(m_frmClient);
    displays->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(displays, 1);
    top->addWidget(m_roomPanel);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addLayout(exitRow);
    setCentralWidget(central);
    setMinimumWidth(600);
    setTabOrder(m_unitButton, m_hostButton);
    setTabOrder(m_hostButton, m_exitButton);

    // Only panel 1 (index 0) gets stretch factor 1, so it takes the spare width and the other
    // three keep their own size.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QLatin1String(PanelNames[i]));
        m_panels[i]->setContentsMargins(6, 0, 6, 0);
        statusBar()->addPermanentWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[0]->setText(StatusText);
    m_panels[0]->setToolTip(StatusText);

    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::cmdExit_Click);
#if QT_CONFIG(sessionmanager)
    // The desktop session ends: nobody is there to answer a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::exitProgram);
#endif
    // A press only asks the part to toggle; this window changes no picture or text itself.
    connect(m_hostButton, &QPushButton::clicked, this, [this] { m_parts.listener.toggleHosting(); });
    connect(m_unitButton, &QPushButton::clicked, this, [this] { m_parts.unitLink.toggleUnitLink(); });
    // The clock changes with the minute: each tick waits for the next minute boundary of the clock.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("clockTimer"));
    // Single-shot: clockTick starts each tick again from the clock's present time, so timer delays
    // do not add up from minute to minute.
    m_clockTimer->setSingleShot(true);
    m_clockTimer->setTimerType(Qt::PreciseTimer);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::clockTick);
    // The clock panel stays empty until this first tick at the next minute boundary.
    scheduleClockTick();

    // Made after the layout, so the restored place applies to the finished window; AdminWindows
    // needs it and comes after.
    m_places = std::make_unique<WindowPlaces>(*this);
    m_places->restoreMainWindow();
    m_adminWindows = std::make_unique<AdminWindows>(*this, *m_places, m_parts.settings, m_parts.ini, m_parts.users);
    // Connected here rather than in buildMenu because m_adminWindows exists only from the line
    // above.
    connect(m_mnuUser, &QAction::triggered, m_adminWindows.get(), &AdminWindows::showLogin);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    settings->setObjectName(QStringLiteral("mnuSettings"));
    settings->setToolTipsVisible(true); // a greyed entry says why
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

    connect(m_mnuPortSettings, &QAction::triggered, this, &MainWindow::mnuPortSettings_Click);
    connect(m_mnuRoomSettings, &QAction::triggered, this, &MainWindow::mnuRoomSettings_Click);
    connect(m_mnuMailSettings, &QAction::triggered, this, &MainWindow::mnuMailSettings_Click);
    connect(m_mnuSend, &QAction::triggered, this, &MainWindow::mnuSend_Click);
    connect(m_mnuInfo, &QAction::triggered, this, &MainWindow::mnuInfo_Click);
}

QGroupBox* MainWindow::buildFrame(const QString& title, QPushButton* button, const QString& ledCaption,
                                  LedIndicator* led, LcdDisplay* display)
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

void MainWindow::exitProgram()
{
    // The exit button, closeEvent and the session's end can all arrive here; the flag lets only
    // the first call save the place and emit the signal.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_clockTimer->stop();
    m_places->saveMainWindow();
    emit exitRequested();
}

bool MainWindow::operatorConfirmsExit()
{
    // A logged-in client is asked about first; when a mail is also busy, only that one question is
    // asked.
    if (m_parts.session.loggedIn())
        return MessageBox::ask(this, QStringLiteral("A client is logged in. End the server anyway?"));
    if (m_parts.mailer.busy())
        return MessageBox::ask(this, QStringLiteral("A mail is being sent. End the server anyway?"));
    return true;
}

void MainWindow::cmdExit_Click()
{
    if (operatorConfirmsExit())
        exitProgram();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
#if QT_CONFIG(sessionmanager)
    // While the desktop session is being saved, nobody is asked and the close goes through.
    const bool sessionEnds = qApp->isSavingSession();
#else
    const bool sessionEnds = false;
#endif
    // With m_shutDown already set, exitProgram has run, so a later close is accepted without a
    // question.
    if (!m_shutDown && !sessionEnds && !operatorConfirmsExit()) {
        event->ignore();
        return;
    }
    exitProgram();
    event->accept();
}

void MainWindow::scheduleClockTick()
{
    const QTime now = m_parts.clock.now().time();
    // The wait runs to the next whole minute of the clock. Example: at 10:15:42.300, 42300 ms have
    // passed, so the wait is 60000 - 42300 = 17700 ms. At exactly :00.000 the remainder is 0 and
    // the wait is a full 60000 ms.
    m_clockTimer->start(MinuteMs - (now.second() * 1000 + now.msec()) % MinuteMs);
}

void MainWindow::clockTick()
{
    // Panel 4 is the clock panel; TimeText shapes the time.
    setStatusPanel(4, TimeText(m_parts.clock.now().time()));
    scheduleClockTick();
}

void MainWindow::mnuInfo_Click()
{
    MessageBox::show(this, infoText(), QMessageBox::Information, QStringLiteral("Info"));
}

void MainWindow::mnuPortSettings_Click()
{
    // Checked again on the click itself, beside the menu entry's greyed state.
    if (!m_parts.unitLink.portSettingsAllowed())
        return;
    // Created on the first click; later clicks raise the same window while the pointer still holds
    // it.
    if (!m_portSettings) {
        m_portSettings = new PortSettingsWindow(m_parts.ini, m_parts.serial, this);
        connect(m_portSettings, &PortSettingsWindow::closedWithPort, this,
                [this](int port) { setStatusPanel(3, QStringLiteral("Com%1").arg(port)); });
    }
    m_places->bringUp(m_portSettings);
}

void MainWindow::mnuRoomSettings_Click()
{
    if (!m_roomSettings)
        m_roomSettings = new RoomSettingsWindow(m_parts.ini, m_parts.session, m_parts.log, this);
    m_places->bringUp(m_roomSettings);
}

void MainWindow::mnuMailSettings_Click()
{
    if (!m_mailSettings)
        m_mailSettings = new MailSettingsWindow(m_parts.ini, m_parts.settings, this);
    m_places->bringUp(m_mailSettings);
}

void MainWindow::mnuSend_Click()
{
    m_parts.mailer.SendMailsCommand();
}

void MainWindow::setDisplayText(int display, const QString& text, bool longText)
{
    (display == 1 ? m_unitDisplay : m_clientDisplay)->setText(text, longText);
}

void MainWindow::setClientLed(bool active)
{
    m_clientLed->setActive(active);
}

void MainWindow::setUnitLed(bool active)
{
    m_unitLed->setActive(active);
}

void MainWindow::setHostPicture(bool active)
{
    m_hostButton->setIcon(picture(active ? "client-active" : "client-idle"));
    describe(m_hostButton, active ? StopHosting : StartHosting);
}

void MainWindow::setConnectUnitPicture(bool active)
{
    m_unitButton->setIcon(picture(active ? "unit-active" : "unit-idle"));
    // Kept so describeUnitButton can choose between connect and disconnect.
    m_unitUp = active;
    describeUnitButton();
}

void MainWindow::setConnectUnitEnabled(bool enabled)
{
    m_unitButton->setEnabled(enabled);
    describeUnitButton();
}

void MainWindow::describeUnitButton()
{
    // Enabled: the text says what a press does, Disconnect when the link is up, Connect when it is
    // not. Disabled: the fire lock takes precedence over a running connection attempt.
    if (m_unitButton->isEnabled())
        describe(m_unitButton, m_unitUp ? DisconnectUnit : ConnectUnit);
    else
        describe(m_unitButton, m_fireReported ? UnitLockedByFire : UnitTrying);
}

void MainWindow::setNextUnitTry(int milliseconds)
{
    m_unitRetry->setNextTry(milliseconds);
}

void MainWindow::setPortMenuEnabled(bool enabled)
{
    m_mnuPortSettings->setEnabled(enabled);
    // The tooltip only explains a greyed entry, so an enabled one has none.
    m_mnuPortSettings->setToolTip(enabled ? QString() : PortMenuGreyed);
}

void MainWindow::setClientFrameCaption(const QString& caption)
{
    m_frmClient->setTitle(caption);
}

void MainWindow::setStatusPanel(int panel, const QString& text)
{
    // Panels are numbered 1 to 4; any other number, such as 0 or 5, is ignored.
    if (panel >= 1 && panel <= 4)
        m_panels[panel - 1]->setText(text);
}

void MainWindow::enterOfflineMode()
{
    m_mnuMailSettings->setEnabled(false);
    m_mnuMailSettings->setToolTip(MailMenuGreyed);
    // Send Mails is hidden outright, while the mail settings entry stays visible but greyed, with
    // a tooltip that says why.
    m_mnuSend->setVisible(false);
    m_label1->show();
}

void MainWindow::showMessageBox(const QString& text, BoxIcon icon)
{
    // Exclamation and Information map to the Qt icons; any other BoxIcon shows no icon.
    const QMessageBox::Icon boxIcon = icon == BoxIcon::Exclamation   ? QMessageBox::Warning
                                      : icon == BoxIcon::Information ? QMessageBox::Information
                                                                     : QMessageBox::NoIcon;
    MessageBox::show(this, text, boxIcon);
}

void MainWindow::notifyOperator(const QString& text)
{
    // One modeless note is reused while it exists, so a new text replaces the one shown instead of
    // opening another box.
    if (!m_operatorNote) {
        m_operatorNote =
            new QMessageBox(QMessageBox::NoIcon, MessageBox::applicationTitle(), text, QMessageBox::Ok, this);
        m_operatorNote->setObjectName(QStringLiteral("operatorNote"));
        m_operatorNote->setAttribute(Qt::WA_DeleteOnClose);
        m_operatorNote->setModal(false);
        MessageBox::fitTitle(*m_operatorNote);
    }
    m_operatorNote->setText(text);
    m_operatorNote->show();
}

void MainWindow::openAdminRegistration()
{
    m_adminWindows->showRegistration();
}

void MainWindow::showMailWindow(MailProgress& progress)
{
    // A widget of a released window stays on screen beside the new one until it is closed.
    if (!m_sendMail || m_sendMail->mailWindow() != &progress)
        m_sendMail = new MailProgressWindow(progress, this);
    m_places->bringUp(m_sendMail);
}

void MainWindow::showRoomState(const RoomState& state)
{
    m_roomPanel->showState(state);
}

void MainWindow::showFireAlert(const std::optional<QDateTime>& raisedAt)
{
    m_roomPanel->showFireAlert(raisedAt);
    // Any raised time sets the flag, nullopt clears it, and the unit button's description follows.
    m_fireReported = raisedAt.has_value();
    describeUnitButton();
}

void MainWindow::showWebAddress(const QString& address)
{
    m_roomPanel->showWebAddress(address);
}

void MainWindow::acknowledgeFireAlert()
{
    // The acknowledgement reaches the unit link only when the operator answers yes.
    if (MessageBox::ask(this,
                        QStringLiteral("Acknowledge the fire alert?\n\nThe status reports start again once the unit "
                                       "answers; a fire it still reports raises the alert again.")))
        m_parts.unitLink.acknowledgeFireAlert();
}
