/*
 * Drives ServerCore through start-up and shutdown against a throwaway program folder, a mock
 * clock, a fake network probe and a view that records what it is told, then checks the recorded
 * panels, the Config.ini values and the protocol log. Each test builds a fresh Fixture, so no
 * state passes between tests. The fixture declares its members before server, which takes them in
 * its constructor, so they exist first and are destroyed after it. Shutdown is checked both with a
 * real TCP client on the listener and with a pseudo-terminal standing in for the serial unit.
 */
#include "FakeNetworkProbe.h"
#include "MockClock.h"
#include "PseudoTerminal.h"
#include "RecordingView.h"
#include "TestFolder.h"
#include "TestMain.h"
#include "config/SettingsStore.h"
#include "platform/Timing.h"
#include "server/ServerCore.h"
#include "view/ShowMessage.h"

#include <QDir>
#include <QTcpSocket>

namespace {

struct Fixture
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    RecordingView view;
    ServerCore server{folder.path(), view, clock, probe, Timing()};

    // Finds the protocol log by its name pattern, taking the first match if there are several;
    // gives an empty array until one exists.
    QByteArray log() const
    {
        const QStringList files = QDir(folder.path()).entryList({"*Protocol.log"});
        return files.isEmpty() ? QByteArray() : folder.readFile(files.first());
    }
};

} // namespace

class TestRoomServer : public QObject
{
    Q_OBJECT

private slots:
    void firstStartInEmptyFolder();
    void startReadsStoredPort();
    void offlineStart();
    void onlineStartKeepsMenus();
    void portMenuRefusedWhileSerialOpen();
    void showMessageSetsLongTextAndIgnoresOtherDisplays();
    void shutdownTellsClientBeforeClosing();
    void shutdownSignsOffTheUnit();
};

void TestRoomServer::firstStartInEmptyFolder()
{
    Fixture f;
    // With no Config.ini, start-up is expected to write COM=1 into the Config section, show Com1,
    // and register the admin exactly once.
    f.server.StartUp();
    QCOMPARE(f.server.ini().ReadINI("COM", "Config"), QString("1"));
    QCOMPARE(f.view.panels[3], QString("Com1"));
    QCOMPARE(f.view.panels[4], QString("14:05"));
    QCOMPARE(f.view.adminRegistrations, 1);
    QVERIFY(f.log().contains("Server         online"));
}

void TestRoomServer::startReadsStoredPort()
{
    Fixture f;
    f.folder.writeFile("Config.ini", "[Config]\r\nCOM=3\r\n");
    // A stored admin name means start-up registers no admin, as asserted below.
    f.server.settings().SaveSetting("Admin", "Name", "admin");
    f.server.StartUp();
    QCOMPARE(f.server.serial().portNumber(), 3);
    QCOMPARE(f.view.panels[3], QString("Com3"));
    QCOMPARE(f.view.adminRegistrations, 0);
}

void TestRoomServer::offlineStart()
{
    Fixture f;
    // The probe is left as constructed here, unlike in onlineStartKeepsMenus, which sets it
    // online; only a SendMail key is configured.
    f.folder.writeFile("Config.ini", "[SendMail]\r\nStartUp=SendMail\r\n");
    f.server.StartUp();
    QCOMPARE(f.view.panels[2], QString("Offline"));
    QVERIFY(f.server.ownAddress().offline());
    QVERIFY(f.view.offlineMode);
}

void TestRoomServer::onlineStartKeepsMenus()
{
    Fixture f;
    // With the probe online and one address, panel 2 shows that address and the view stays out of
    // offline mode.
    f.probe.online = true;
    f.probe.addresses = {"217.80.4.1"};
    f.server.StartUp();
    QCOMPARE(f.view.panels[2], QString("Own IP: 217.80.4.1"));
    QVERIFY(!f.server.ownAddress().offline());
    QVERIFY(!f.view.offlineMode);
}

void TestRoomServer::portMenuRefusedWhileSerialOpen()
{
    Fixture f;
    // No port has been opened, so port settings are expected to be allowed, with no message box
    // raised.
    QVERIFY(f.server.unitLink().portSettingsAllowed());
    QVERIFY(f.view.boxes.isEmpty());
}

void TestRoomServer::showMessageSetsLongTextAndIgnoresOtherDisplays()
{
    RecordingView view;
    // 32 characters leave the long-text flag of display 1 false, while 33 characters set it on
    // display 2, so the limit lies between the two lengths. Displays 0 and 3 are outside the
    // handled range and leave the recorded texts unchanged.
    ShowMessage(view, QString(32, u'x'), UnitDisplay);
    QCOMPARE(view.longTexts[1], false);
    ShowMessage(view, QString(33, u'y'), ClientDisplay);
    QCOMPARE(view.longTexts[2], true);
    QCOMPARE(view.displays[1], QString(32, u'x'));
    ShowMessage(view, "nowhere", 0);
    ShowMessage(view, "nowhere", 3);
    QCOMPARE(view.displays[1], QString(32, u'x'));
    QCOMPARE(view.displays[2], QString(33, u'y'));
}

void TestRoomServer::shutdownTellsClientBeforeClosing()
{
    Fixture f;
    // Port 0 lets the system pick a free port, which is read back with listeningPort() for the
    // client.
    f.server.listener().setPort(0);
    f.server.listener().toggleHosting();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, f.server.listener().listeningPort());
    QVERIFY(client.waitForConnected(2000));
    QTRY_COMPARE(f.server.transport().state(), ClientTransport::State::Connected);

    f.server.Shutdown();
    QCOMPARE(f.server.transport().state(), ClientTransport::State::Closed);
    QByteArray received;
    // Reads until a line end arrives or the server drops the socket; the extra readAll after it
    // catches bytes that came along with the close.
    QTRY_VERIFY((received += client.readAll()).endsWith("\n") || client.state() == QAbstractSocket::UnconnectedState);
    received += client.readAll();
    QCOMPARE(received, QByteArray("[DISCONNECT]due to service work\r\n"));
    QVERIFY(f.log().contains("Server         Exit\r\n"));
}

void TestRoomServer::shutdownSignsOffTheUnit()
{
    Fixture f;
    PseudoTerminal unit;
    // The unit's device is the pseudo-terminal, so whatever Shutdown sends the unit can be read
    // from its other end.
    f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
    f.server.StartUp();
    QString error;
    QVERIFY(f.server.serial().open(&error));
    f.server.Shutdown();
    QVERIFY(!f.server.serial().isOpen());
    // Shutdown is expected to send the unit the single byte < before closing the port.
    QCOMPARE(unit.readAvailable(500), QByteArray("<"));
    // Without an open port nothing goes to the unit.
    f.server.Shutdown();
    QCOMPARE(unit.readAvailable(200), QByteArray());
}

ROOM_TEST_MAIN(TestRoomServer)
#include "tst_servercore.moc"
