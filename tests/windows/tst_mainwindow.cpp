/*
 * Qt Test cases for MainWindow, built through WindowedServer on a temporary folder, a MockClock
 * and a FakeNetworkProbe, with Timing overrides where a case needs faster waits. Most cases call
 * StartUp before reading named controls and actions, since start-up is what fills panels and
 * enables or hides menus from the network state. Other cases drive the window through clicks and
 * menu triggers against helpers: a ScriptedSmtpServer for mail, a PseudoTerminal standing in for
 * the unit, and a clock moved by hand. Message boxes are recorded, and questions answered No, so
 * nothing blocks. Two cases check LcdDisplay and MessageBox::fitTitle without a main window.
 */
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "PseudoTerminal.h"
#include "ScriptedSmtpServer.h"
#include "TestFolder.h"
#include "UserStoreSetup.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "server/ServerCore.h"
#include "windows/LcdDisplay.h"
#include "windows/LedIndicator.h"
#include "windows/MainWindow.h"
#include "windows/PortSettingsWindow.h"
#include "windows/RoomSettingsWindow.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsItsControlsAtStart();
    void offlineStartGreysMailAndShowsNote();
    void onlineStartKeepsMailMenus();
    void infoBox();
    void exitRunsShutdownOnce();
    void exitAsksWhileAMailIsSent();
    void buttonsSayWhatAPressDoes();
    void autoConnectCountsDownToTheNextTry();
    void settingsMenusOpenOneWindowEach();
    void clockTicksAtTheMinuteBoundary();
    void displaysUseTheirWholeWidth();
    void messageBoxesShowTheirWholeTitle();

private:
    // Records each message box; cases check its text, title, icon and whether it asked a question.
    MessageBoxRecorder m_boxes;
};

void TestMainWindow::init()
{
    m_boxes.clear();
    // Every question is answered No, so an Exit question leaves the server running.
    m_boxes.answer = false;
}

void TestMainWindow::showsItsControlsAtStart()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    // The probe is left at its defaults, which the offline case shows to mean offline with no
    // address.
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QCOMPARE(window.windowTitle(), QString("Tessaro TCP-Server"));
    QCOMPARE(window.findChild<QGroupBox*>("unitFrame")->title(), QString("Unit Messages"));
    QCOMPARE(window.findChild<QGroupBox*>("clientFrame")->title(), QString("Client Messages"));
    QCOMPARE(window.findChild<LcdDisplay*>("unitDisplay")->text(), QString("waiting..."));
    QCOMPARE(window.findChild<LcdDisplay*>("clientDisplay")->text(), QString("waiting..."));
    QVERIFY(!window.findChild<LedIndicator*>("clientLed")->isActive());
    QVERIFY(!window.findChild<LedIndicator*>("unitLed")->isActive());
    QCOMPARE(window.findChild<QLabel*>("statusText")->text(), QStringLiteral("Raumkomponentensteuerung über TCP/IP"));
    QCOMPARE(window.findChild<QLabel*>("statusText")->toolTip(),
             QStringLiteral("Raumkomponentensteuerung über TCP/IP"));
    QCOMPARE(window.findChild<QLabel*>("portPanel")->text(), QString("Com1"));
    // The panel shows the mock clock's hours and minutes.
    QCOMPARE(window.findChild<QLabel*>("clockPanel")->text(), QString("14:05"));

    // Forty characters make the text long for the client display only; the unit display keeps its
    // waiting text.
    window.setDisplayText(2, QString(40, u'a'), true);
    QVERIFY(window.findChild<LcdDisplay*>("clientDisplay")->longText());
    QCOMPARE(window.findChild<LcdDisplay*>("unitDisplay")->text(), QString("waiting..."));
}

void TestMainWindow::offlineStartGreysMailAndShowsNote()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QCOMPARE(window.findChild<QLabel*>("ownAddressPanel")->text(), QString("Offline"));
    QVERIFY(!window.findChild<QAction*>("mnuMailSettings")->isEnabled());
    // The greyed entry says why.
    QVERIFY(window.findChild<QMenu*>("mnuSettings")->toolTipsVisible());
    QCOMPARE(window.findChild<QAction*>("mnuMailSettings")->toolTip(),
             QString("The server started offline: restart it with a network connection"));
    // Offline, Send Mails is hidden, not just greyed.
    QVERIFY(!window.findChild<QAction*>("mnuSend")->isVisible());
    QVERIFY(window.findChild<QLabel*>("offlineNote")->isVisible());
}

void TestMainWindow::onlineStartKeepsMailMenus()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QCOMPARE(window.findChild<QLabel*>("ownAddressPanel")->text(), QString("Own IP: 217.80.4.1"));
    QVERIFY(window.findChild<QAction*>("mnuMailSettings")->isEnabled());
    QVERIFY(window.findChild<QAction*>("mnuSend")->isVisible());
    QVERIFY(!window.findChild<QLabel*>("offlineNote")->isVisible());
}

void TestMainWindow::infoBox()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    // Triggered without StartUp: the info box needs nothing started.
    window.findChild<QAction*>("mnuInfo")->trigger();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].title, QString("Info"));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Information);
    // The text is split on CR LF into exactly five lines, with the two empty lines spacing the
    // three parts.
    const QStringList lines = m_boxes[0].text.split("\r\n");
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Raumkomponentensteuerung über TCP/IP "));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[2], QString("Server Modul "));
    QCOMPARE(lines[3], QString());
    QVERIFY(!lines[4].isEmpty());
}

void TestMainWindow::exitRunsShutdownOnce()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    window.show();
    QSignalSpy finished(&window, &MainWindow::exitRequested);
    QTest::mouseClick(window.findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    // Closing after Exit must not run the shutdown again: one exitRequested signal and one Exit
    // line in the protocol log.
    window.close();
    QCOMPARE(finished.size(), 1);
    const QStringList logs = QDir(folder.path()).entryList({"*Protocol.log"});
    QCOMPARE(folder.readFile(logs.value(0)).count("Exit"), 1);
}

void TestMainWindow::exitAsksWhileAMailIsSent()
{
    ScriptedSmtpServer smtp;
    QVERIFY(smtp.isListening());
    smtp.setReply("greeting", {}); // silent: the mail waits for the server's first reply
    TestFolder folder;
    folder.writeFile("Config.ini", "[SendMail]\r\nServer=" + smtp.address().toLatin1() + "\r\nShowWindow=False\r\n");
    MockClock clock;
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"217.80.4.1"};
    Timing timing;
    // Shortened from the default, so the wait for the silent greeting ends quickly.
    timing.smtpReplyTickMs = 50;
    WindowedServer windowServer(folder.path(), clock, probe, timing);
    // One user with an address is the only recipient, so a single mail is sent.
    windowServer.core.users().ClearUserSlots();
    windowServer.core.users().SaveUser("Anna", scrambled("pw"), "anna@example.org", 1);
    windowServer.StartUp();
    MainWindow& window = windowServer.window;
    window.show();
    QSignalSpy ended(&window, &MainWindow::exitRequested);

    // The operator presses Exit while the mail waits; the wait lets the press run.
    bool pressed = false;
    QTimer operatorAtTheDesk;
    connect(&operatorAtTheDesk, &QTimer::timeout, this, [&] {
        // Presses only once, and only while the mailer is busy, so the question is asked during
        // the send.
        if (pressed || !windowServer.core.mailer().busy())
            return;
        pressed = true;
        QTest::mouseClick(window.findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    });
    operatorAtTheDesk.start(5);
    window.findChild<QAction*>("mnuSend")->trigger();
    QTRY_VERIFY(pressed);
    // The mail ends on its own after the missing greeting; the No answer kept the server running
    // until then.
    QTRY_VERIFY(!windowServer.core.mailer().busy());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QString("A mail is being sent. End the server anyway?"));
    QVERIFY(m_boxes[0].question);
    QCOMPARE(ended.size(), 0);

    // With the mail over, Exit ends at once.
    QTest::mouseClick(window.findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    QCOMPARE(ended.size(), 1);
    // With no mail under way, Exit asks nothing: the box count stays at one.
    QCOMPARE(m_boxes.size(), 1);
}

// The captions stay; the tool tips and the descriptions for screen readers say what a press does now.
void TestMainWindow::buttonsSayWhatAPressDoes()
{
    PseudoTerminal unit;
    // Atomic because the test changes the answer while the terminal's responder reads it.
    std::atomic<char> temperature{21};
    unit.setResponder([&temperature](char byte) -> QByteArray {
        if (byte == 'a')
            return "B";
        if (byte == '=')
            return QByteArray(1, '\0');
        if (byte == '>')
            return QByteArray(1, temperature.load());
        return {};
    });
    TestFolder folder;
    // COM=1 with Device1 pointing at the pseudo-terminal makes the unit button open that device.
    folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toLocal8Bit() + "\r\n");
    MockClock clock;
    FakeNetworkProbe probe;
    Timing timing;
    timing.unitGreetingMs = 20;
    timing.unitPollMs = 10;
    WindowedServer windowServer(folder.path(), clock, probe, timing);
    // Port 0 lets the system pick a free port, so hosting cannot clash with another listener.
    windowServer.core.listener().setPort(0);
    windowServer.StartUp();
    MainWindow& window = windowServer.window;
    window.show();
    auto* host = window.findChild<QPushButton*>("hostButton");
    auto* unitButton = window.findChild<QPushButton*>("unitButton");
    auto* portMenu = window.findChild<QAction*>("mnuPortSettings");
    // True only if the tool tip and the screen-reader description both name what the next press
    // does.
    const auto says = [](const QPushButton* button, const QString& press) {
        return button->toolTip() == press && button->accessibleDescription() == press;
    };
    QVERIFY(says(host, "Start hosting"));
    QVERIFY(says(unitButton, "Connect the unit"));
    const QString greyedBecause = "Disconnect the unit first";
    // Before the unit is connected, the port menu carries no greyed-out reason.
    QVERIFY(portMenu->toolTip() != greyedBecause);

    QTest::mouseClick(host, Qt::LeftButton);
    QVERIFY(says(host, "Stop hosting"));
    QCOMPARE(host->text(), QString("&Host / Disconnect"));
    QTest::mouseClick(host, Qt::LeftButton);
    QVERIFY(says(host, "Start hosting"));

    QTest::mouseClick(unitButton, Qt::LeftButton);
    QVERIFY(says(unitButton, "A connection to the unit is being tried"));
    // The port menu already names its reason while the connection is only being tried.
    QCOMPARE(portMenu->toolTip(), greyedBecause);
    QTRY_VERIFY(windowServer.core.unitLink().unitConnected());
    QVERIFY(says(unitButton, "Disconnect the unit"));
    QCOMPARE(unitButton->text(), QString("&Connect / Disconnect"));
    QVERIFY(!portMenu->isEnabled());
    QCOMPARE(portMenu->toolTip(), greyedBecause);
    QTest::mouseClick(unitButton, Qt::LeftButton);
    QVERIFY(says(unitButton, "Connect the unit"));
    QVERIFY(portMenu->isEnabled());
    QVERIFY(portMenu->toolTip() != greyedBecause);

    QTest::mouseClick(unitButton, Qt::LeftButton);
    QTRY_VERIFY(windowServer.core.unitLink().unitConnected());
    // Answering T instead of a temperature puts the link into fire lock-out, which disables the
    // unit button.
    temperature = 'T';
    QTRY_VERIFY(windowServer.core.unitLink().fireLockOut());
    QVERIFY(!unitButton->isEnabled());
    QVERIFY(says(unitButton, "Locked after the fire report until the fire alert is acknowledged"));
    temperature = 21;
    windowServer.core.unitLink().acknowledgeFireAlert();
    // Acknowledging the alert enables the button again, and it goes back to offering a disconnect.
    QTRY_VERIFY(unitButton->isEnabled());
    QVERIFY(says(unitButton, "Disconnect the unit"));
}

void TestMainWindow::autoConnectCountsDownToTheNextTry()
{
    TestFolder folder;
    folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + folder.file("no-such-device").toLocal8Bit() +
                                       "\r\nAutoConnect=True\r\n");
    MockClock clock;
    FakeNetworkProbe probe;
    Timing timing;
    // The countdown shows whole seconds rounded up: 1100 ms shows 2 s, and once under 1000 ms
    // remain it shows 1 s.
    timing.unitRetryMs = 1100;
    WindowedServer windowServer(folder.path(), clock, probe, timing);
    windowServer.StartUp();
    MainWindow& window = windowServer.window;
    window.show();
    auto* countdown = window.findChild<QLabel*>("unitRetry");
    QVERIFY(countdown->isVisible());
    QCOMPARE(countdown->text(), QString("AutoConnect: next try in 2 s"));
    QTRY_COMPARE_WITH_TIMEOUT(countdown->text(), QString("AutoConnect: next try in 1 s"), 1000);

    // The operator's own try, with AutoConnect off by now: nothing waits any more.
    windowServer.core.ini().WriteINI("AutoConnect", "False", "Config");
    QTest::mouseClick(window.findChild<QPushButton*>("unitButton"), Qt::LeftButton);
    QVERIFY(countdown->isHidden());
    QVERIFY(window.findChild<LcdDisplay*>("unitDisplay")->text().startsWith("Int: "));
}

void TestMainWindow::settingsMenusOpenOneWindowEach()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    for (const char* menu : {"mnuRoomSettings", "mnuPortSettings"}) {
        window.findChild<QAction*>(menu)->trigger();
        // The second trigger of each menu reuses its window instead of opening another.
        window.findChild<QAction*>(menu)->trigger();
    }
    QCOMPARE(window.findChildren<RoomSettingsWindow*>().size(), 1);
    QCOMPARE(window.findChildren<PortSettingsWindow*>().size(), 1);
    QVERIFY(window.findChild<PortSettingsWindow*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

void TestMainWindow::clockTicksAtTheMinuteBoundary()
{
    TestFolder folder;
    FakeNetworkProbe probe;
    {
        MockClock clock(QDateTime(QDate(2002, 12, 4), QTime(14, 5, 30)));
        WindowedServer windowServer(folder.path(), clock, probe);
        // At 14:05:30 the first tick is set 30 s ahead, at the next minute boundary, not a full
        // minute away.
        QCOMPARE(windowServer.window.findChild<QTimer*>("clockTimer")->interval(), 30000);
    }
    MockClock clock(QDateTime(QDate(2002, 12, 4), QTime(14, 5, 59, 950)));
    WindowedServer windowServer(folder.path(), clock, probe);
    MainWindow& window = windowServer.window;
    windowServer.StartUp();
    auto* panel = window.findChild<QLabel*>("clockPanel");
    QCOMPARE(panel->text(), QString("14:05"));
    // Moved to 10 ms past the minute, so the pending tick fires and the next interval is 60000 -
    // 10 = 59990 ms.
    clock.set(QDateTime(QDate(2002, 12, 4), QTime(14, 6, 0, 10)));
    // 50 ms away, not a whole minute.
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QString("14:06"), 2000);
    // The next tick again waits for the next minute boundary, 59.99 s later.
    QCOMPARE(window.findChild<QTimer*>("clockTimer")->interval(), 59990);
}

void TestMainWindow::displaysUseTheirWholeWidth()
{
    LcdDisplay display;
    display.show();
    // One place is the width of the digit 8; 16 pixels are added for the frame, so the width gives
    // exactly 50 places.
    const int place = QFontMetrics(display.font()).horizontalAdvance(u'8');
    display.resize(50 * place + 16, display.sizeHint().height());
    const QString text = QString("Int: /dev/ttyUSB0: No such file or directory");
    // The text has 44 characters, so the long flag is set; it still stands still while 50 places
    // hold it.
    display.setText(text, text.size() > 32);
    QCOMPARE(display.places(), 50);
    QCOMPARE(display.visiblePart(), text); // it fits: it stands still
    display.resize(20 * place + 16, display.sizeHint().height());
    QCOMPARE(display.places(), 20);
    // At 20 places only the first 20 characters show until the scroll moves on.
    QCOMPARE(display.visiblePart(), text.left(20));
    // Too long for the places: it scrolls through them.
    QTRY_VERIFY(display.visiblePart() != text.left(20));
    QCOMPARE(display.visiblePart().size(), 20);
    // Scrolling wraps with three spaces between the end and the start again, so every shown part
    // is a piece of that doubled text.
    QVERIFY((text + "   " + text).contains(display.visiblePart()));
}

void TestMainWindow::messageBoxesShowTheirWholeTitle()
{
    QMessageBox box(QMessageBox::Warning, MessageBox::applicationTitle(), "OK?", QMessageBox::Ok);
    // Widens the box so its title fits; without it the box would be sized for its short text
    // alone.
    MessageBox::fitTitle(box);
    box.show();
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // The title, and the room the frame's buttons take beside it.
    QVERIFY(box.width() >= QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 100);
}

ROOM_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
