/*
 * Tests the room panel of a WindowedServer, fed by a pseudo-terminal unit whose responder answers
 * the poll bytes the server sends. Each test builds a Room and calls start() to write Config.ini,
 * install the responder, create the server and open its serial port. It then sets the values the
 * unit reports, runs one status poll with tick() and reads labels off the window by object name.
 * The mock clock fixes the tick times and lets a test move time forward until shown values count
 * as stale.
 */
#include "FakeNetworkProbe.h"
#include "MessageBoxRecorder.h"
#include "MockClock.h"
#include "PseudoTerminal.h"
#include "TestFolder.h"
#include "WindowTestMain.h"
#include "WindowedServer.h"
#include "windows/RoomPanel.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <atomic>

// The room panel beside the displays, fed by real status ticks from a unit on a pseudo-terminal while no
// client is logged in.
class TestRoomPanel : public QObject
{
    Q_OBJECT

private slots:
    void showsTheDecodedStatus_data();
    void showsTheDecodedStatus();
    void portStatesOutlastATickWithoutAnswer();
    void staleValuesAreGreyedFromTheLastTick();
    void fireAlertIsAcknowledgedAfterConfirmation_data();
    void fireAlertIsAcknowledgedAfterConfirmation();
    void labelsFollowConfigIni();
    void webAddressShownOnceHosting();
};

namespace {

// Fields are destroyed in reverse order, so the server, declared last, goes before the folder,
// clock, probe and unit it was created from.
struct Room
{
    TestFolder folder;
    MockClock clock;
    FakeNetworkProbe probe;
    PseudoTerminal unit;
    // Atomic so the test can change what the unit answers between ticks while the responder reads
    // these values.
    std::atomic<int> portState{0};
    std::atomic<int> temperature{21};
    std::atomic<bool> silent{false};
    std::unique_ptr<WindowedServer> server;

    bool start()
    {
        // Config.ini is written before the server is created from the folder; labels are set for
        // ports 1, 2, 3, 5 and 6, so port 4 shows its fallback label.
        folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() +
                                           "\r\n[RoomConfiguration]\r\nPort1=Hall\r\nPort2=Desk\r\nPort3=Board\r\n"
                                           "Port5=Blind\r\nPort6=Skylight\r\n");
        // The unit answers '=' with the port state byte and '>' with the temperature byte; any
        // other byte, and every byte while silent is set, gets no answer.
        unit.setResponder([this](char byte) -> QByteArray {
            if (silent)
                return {};
            if (byte == '=')
                return QByteArray(1, static_cast<char>(portState.load()));
            if (byte == '>')
                return QByteArray(1, static_cast<char>(temperature.load()));
            return {};
        });
        server = std::make_unique<WindowedServer>(folder.path(), clock, probe);
        QString error;
        // Returns false when the pseudo-terminal device cannot be opened, and each test checks
        // this with QVERIFY.
        return server->core.serial().open(&error);
    }
    void tick() { server->core.poller().PollUnitStatus(); }
    QString text(const QString& name) const { return server->window.findChild<QLabel*>(name)->text(); }
    bool shown(const char* name) const { return !server->window.findChild<QLabel*>(name)->isHidden(); }
    bool greyed(const QString& name) const { return !server->window.findChild<QLabel*>(name)->isEnabled(); }
    // Collects the six port state labels in port order, matching the states column of the data
    // table.
    QStringList portStates() const
    {
        QStringList states;
        for (int port = 1; port <= 6; ++port)
            states.append(text(QStringLiteral("portState%1").arg(port)));
        return states;
    }
};

} // namespace

void TestRoomPanel::showsTheDecodedStatus_data()
{
    QTest::addColumn<QByteArray>("what"); // "byte", "reset", "fire" or "unit off"
    QTest::addColumn<int>("portState");
    QTest::addColumn<QStringList>("states"); // ports 1 to 6
    QTest::addColumn<QString>("unitState");
    QTest::addColumn<QString>("temperature");
    const QStringList allOff = {"off", "off", "off", "off", "right", "left"};
    QTest::newRow("port byte 0") << QByteArray("byte") << 0 << allOff << "on"
                                 << "21 °C";
    QTest::newRow("port byte 21") << QByteArray("byte") << 21
                                  << QStringList{"on", "off", "on", "off", "right", "moving right"} << "on"
                                  << "21 °C";
    QTest::newRow("port byte 255") << QByteArray("byte") << 255 << QStringList{"on", "on", "on", "on", "left", "right"}
                                   << "on"
                                   << "21 °C";
    QTest::newRow("reset") << QByteArray("reset") << 0 << allOff << "on"
                           << "21 °C";
    QTest::newRow("fire") << QByteArray("fire") << 0 << allOff << "on"
                          << "Fire";
    // With the serial port closed nothing is read, so every port shows a dash and the temperature
    // shows "no answer".
    QTest::newRow("unit off") << QByteArray("unit off") << 0 << QStringList(6, QStringLiteral("–")) << "not connected"
                              << "no answer";
}

void TestRoomPanel::showsTheDecodedStatus()
{
    QFETCH(QByteArray, what);
    QFETCH(int, portState);
    QFETCH(QStringList, states);
    QFETCH(QString, unitState);
    QFETCH(QString, temperature);
    Room room;
    QVERIFY(room.start());
    room.portState = portState;
    // The temperature byte 'T' is what the fire row expects to see shown as "Fire" along with the
    // fire alert; all other rows report 21 °C.
    room.temperature = what == "fire" ? 'T' : 21;
    if (what == "reset")
        room.unit.send("N");
    if (what == "unit off")
        room.server->core.serial().close();
    room.server->core.poller().setCountedTicks(8); // this tick reads the temperature, too
    room.tick();

    QCOMPARE(room.portStates(), states);
    QCOMPARE(room.text("unitState"), unitState);
    QCOMPARE(room.text("temperature"), temperature);
    // The mock clock reads 14:05:30 when a test starts, so the first tick in every test carries
    // that time.
    QCOMPARE(room.text("tickTime"), QString("14:05:30"));
    QCOMPARE(room.shown("resetTime"), what == "reset");
    if (what == "reset")
        QCOMPARE(room.text("resetTime"), QString("14:05:30"));
    QCOMPARE(room.shown("fireAlert"), what == "fire");
    if (what == "fire")
        QCOMPARE(room.text("fireAlert"), QString("Fire alert at 14:05:30: status reports stopped"));
}

void TestRoomPanel::portStatesOutlastATickWithoutAnswer()
{
    Room room;
    QVERIFY(room.start());
    room.portState = 21;
    room.tick();
    // The first tick read the ports; the second, one second later, gets no answer, yet the panel
    // keeps the last port states and reports the unit as "on, no answer".
    room.silent = true;
    room.clock.advanceSeconds(1);
    room.tick();
    QCOMPARE(room.text("unitState"), QString("on, no answer"));
    QCOMPARE(room.portStates(), (QStringList{"on", "off", "on", "off", "right", "moving right"}));
    QCOMPARE(room.text("tickTime"), QString("14:05:31"));
    QCOMPARE(room.text("temperature"), QString("–")); // never read yet
}

void TestRoomPanel::staleValuesAreGreyedFromTheLastTick()
{
    Room room;
    QVERIFY(room.start());
    room.portState = 1;
    room.server->core.poller().setCountedTicks(8);
    room.tick(); // ports and temperature read at 14:05:30
    room.silent = true;
    const auto portsGreyed = [&room] {
        int greyed = 0;
        for (int port = 1; port <= 6; ++port)
            greyed += room.greyed(QStringLiteral("portState%1").arg(port));
        return greyed;
    };
    // At 1999 ms after the read the ports still count as fresh; one more millisecond, 2000 ms in
    // all, greys all six and shows since when they are stale.
    room.clock.set(room.clock.now().addMSecs(1999));
    room.tick();
    QCOMPARE(portsGreyed(), 0);
    QVERIFY(!room.shown("portsStale"));
    room.clock.set(room.clock.now().addMSecs(1));
    room.tick();
    QCOMPARE(portsGreyed(), 6);
    QVERIFY(room.shown("portsStale"));
    QCOMPARE(room.text("portsStale"), QString("no update since 14:05:30"));
    QCOMPARE(room.text("portState1"), QString("on")); // still the last value read
    // The temperature has a longer limit: it is not greyed at 2 s and is greyed only at 6 s, after
    // four more seconds.
    QVERIFY(!room.greyed("temperature"));
    room.clock.advanceSeconds(4);
    room.tick();
    QVERIFY(room.greyed("temperature"));
    QCOMPARE(room.text("temperatureStale"), QString("no update since 14:05:30"));

    // One answered tick clears the port staleness again.
    room.silent = false;
    room.tick();
    QCOMPARE(portsGreyed(), 0);
    QVERIFY(!room.shown("portsStale"));
}

void TestRoomPanel::fireAlertIsAcknowledgedAfterConfirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestRoomPanel::fireAlertIsAcknowledgedAfterConfirmation()
{
    QFETCH(bool, yes);
    MessageBoxRecorder boxes;
    // The recorder answers the confirmation question as the data row says and records each box
    // shown.
    boxes.answer = yes;
    Room room;
    QVERIFY(room.start());
    room.temperature = 'T';
    room.server->core.poller().setCountedTicks(8);
    room.tick();
    auto* acknowledge = room.server->window.findChild<QPushButton*>("acknowledgeFireAlert");
    QVERIFY(!acknowledge->isHidden());
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Question);
    QVERIFY(boxes[0].text.startsWith("Acknowledge the fire alert?"));
    // Only Yes clears the fire lock-out, hides the alert and its button and writes "Fire alert
    // acknowledged" to the protocol log; No leaves all of these unchanged.
    QCOMPARE(room.server->core.unitLink().fireLockOut(), !yes);
    QCOMPARE(room.shown("fireAlert"), !yes);
    QCOMPARE(acknowledge->isHidden(), yes);
    // The protocol log is found by name pattern, and the first match is read.
    const QStringList logs = QDir(room.folder.path()).entryList({"*Protocol.log"});
    QCOMPARE(room.folder.readFile(logs.value(0)).contains("Fire alert acknowledged"), yes);
}

void TestRoomPanel::labelsFollowConfigIni()
{
    Room room;
    QVERIFY(room.start());
    const auto labels = [&room] {
        QStringList texts;
        for (int port = 1; port <= 6; ++port)
            texts.append(room.text(QStringLiteral("portLabel%1").arg(port)));
        return texts;
    };
    QCOMPARE(labels(), (QStringList{"Hall", "Desk", "Board", "Port 4", "Blind", "Skylight"}));
    // A label changed in the INI store shows after the next tick, with nothing reopened.
    room.server->core.ini().WriteINI("Port4", "Beamer", "RoomConfiguration");
    room.tick();
    QCOMPARE(labels(), (QStringList{"Hall", "Desk", "Board", "Beamer", "Blind", "Skylight"}));
}

void TestRoomPanel::webAddressShownOnceHosting()
{
    TestFolder folder;
    // Port 0 is used here and on the listener so a free port is taken; the expected address is
    // built from the port the web transport actually got.
    folder.writeFile("Config.ini", "[Web]\r\nEnabled=True\r\nPort=0\r\n");
    MockClock clock;
    FakeNetworkProbe probe;
    probe.online = true;
    probe.addresses = {"203.0.113.7"};
    WindowedServer server(folder.path(), clock, probe);
    server.core.listener().setPort(0);
    server.StartUp();
    auto* address = server.window.findChild<QLabel*>("webAddress");
    QVERIFY(address->isHidden());
    // Starting hosting logs a warning about plain HTTP; declaring it here marks it as an expected
    // message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
    server.core.listener().toggleHosting();
    // The address label stays hidden until hosting is toggled on.
    QVERIFY(!address->isHidden());
    QCOMPARE(address->text(),
             QStringLiteral("Web client: http://203.0.113.7:%1/").arg(server.core.webTransport()->localPort()));
}

ROOM_WINDOW_TEST_MAIN(TestRoomPanel)
#include "tst_roompanel.moc"
