#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "TestFolder.h"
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
#include <QPushButton>
#include <QSignalSpy>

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
    void settingsMenusOpenOneWindowEach();

private:
    MessageBoxRecorder m_boxes;
};

void TestMainWindow::init()
{
    m_boxes.clear();
}

void TestMainWindow::showsItsControlsAtStart()
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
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
    QCOMPARE(window.findChild<QLabel*>("clockPanel")->text(), QString("14:05"));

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
    window.findChild<QAction*>("mnuInfo")->trigger();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].title, QString("Info"));
    QCOMPARE(m_boxes[0].icon, QMessageBox::Information);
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
    window.close();
    QCOMPARE(finished.size(), 1);
    const QStringList logs = QDir(folder.path()).entryList({"*Protocol.log"});
    QCOMPARE(folder.readFile(logs.value(0)).count("Exit"), 1);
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
        window.findChild<QAction*>(menu)->trigger();
    }
    QCOMPARE(window.findChildren<RoomSettingsWindow*>().size(), 1);
    QCOMPARE(window.findChildren<PortSettingsWindow*>().size(), 1);
    QVERIFY(window.findChild<PortSettingsWindow*>()->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

ROOM_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
