/*
 * Checks what each line from a logged-in client does: the bytes written to a unit on a
 * pseudo-terminal, the display rows, the log, operator notes and replies. Session builds this
 * setup anew for each test, and start must succeed before anything is sent. Several tests send a
 * [DISCONNECT] marker and wait for its echo, because that echo shows the earlier lines were
 * handled.
 */
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"
#include "platform/Windows1252.h"

namespace {

// A logged-in client and a unit on a pseudo-terminal whose port is open.
struct Session
{
    ServerFixture f{ServerFixture::quickTiming()};
    PseudoTerminal unit;
    TestClient client;

    bool start()
    {
        // Config.ini points COM 1 at the pseudo-terminal's device path, and port number 1 is then
        // selected and opened. Hosting starts only if that open succeeded.
        f.folder.writeFile("Config.ini", "[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n");
        f.addUser(1, "Anna", "Secret", "anna@example.org");
        QString error;
        f.server.serial().setPortNumber(1);
        if (!f.server.serial().open(&error))
            return false;
        f.startHosting();
        // True only when both the TCP connection and the login succeed; callers wrap the call in
        // QVERIFY.
        return client.connectTo(f.port()) && client.login("Anna", "Secret");
    }
};

} // namespace

class TestClientCommands : public QObject
{
    Q_OBJECT

private slots:
    void commandsReachTheUnit_data();
    void commandsReachTheUnit();
    void displayShowsLineAndRestOfArrival();
    void errorLineEndsArrival();
    void unknownTagTellsOperatorAndClient();
    void loginLineAfterLoginKeepsPasswordSecret();
    void disconnectIsAnsweredAndNotShown();
    void closedPortDropsCharacters();
    void manyLinesInOneArrival();
};

void TestClientCommands::commandsReachTheUnit_data()
{
    // Each accepted line puts one byte on the unit, and every switch or motor has two adjacent
    // codes. The argument word matches in any letter case, but the tag does not.
    QTest::addColumn<QByteArray>("arrival");
    QTest::addColumn<QByteArray>("unitBytes");
    QTest::newRow("switch 1 on in capitals") << QByteArray("[SWITCH1]ON\r\n") << QByteArray("0");
    QTest::newRow("switch 1 off") << QByteArray("[SWITCH1]off\r\n") << QByteArray("1");
    QTest::newRow("switch 2") << QByteArray("[SWITCH2]on\r\n[SWITCH2]Off\r\n") << QByteArray("23");
    QTest::newRow("switch 3") << QByteArray("[SWITCH3]on\r\n[SWITCH3]off\r\n") << QByteArray("45");
    QTest::newRow("switch 4") << QByteArray("[SWITCH4]on\r\n[SWITCH4]off\r\n") << QByteArray("67");
    QTest::newRow("motor 1") << QByteArray("[MOTOR1]LEFT\r\n[MOTOR1]right\r\n") << QByteArray(":;");
    QTest::newRow("motor 2 left is the higher code")
        << QByteArray("[MOTOR2]left\r\n[MOTOR2]right\r\n") << QByteArray("98");
    // [RESET] sends its byte whatever follows the tag, and it also leaves a reset pending on the
    // poller, which the test checks at the end.
    QTest::newRow("reset ignores its argument") << QByteArray("[RESET]now\r\n") << QByteArray("?");
    // Only lines ended by CRLF are acted on. A trailing piece without a line end is dropped and
    // not kept for a later arrival.
    QTest::newRow("second line without line end is dropped")
        << QByteArray("[SWITCH1]on\r\n[SWITCH2]off") << QByteArray("0");
    // An empty expectation means not a single byte may reach the unit.
    QTest::newRow("word that is no argument") << QByteArray("[SWITCH1]maybe\r\n") << QByteArray();
    QTest::newRow("tag is case-sensitive") << QByteArray("[switch1]on\r\n") << QByteArray();
    QTest::newRow("no line end at all") << QByteArray("[SWITCH1]on") << QByteArray();
}

void TestClientCommands::commandsReachTheUnit()
{
    QFETCH(QByteArray, arrival);
    QFETCH(QByteArray, unitBytes);
    Session s;
    QVERIFY(s.start());
    // Drains whatever the unit received while the session started, so that only bytes caused by
    // the arrival are compared.
    s.unit.readAvailable();
    s.client.send(arrival);
    // A marker line after the arrival tells when the server has dealt with it.
    QVERIFY(!s.client.readUntil("[DISCONNECT]", 100).contains("[DISCONNECT]"));
    s.client.send("[DISCONNECT]\r\n");
    QVERIFY(s.client.readUntil("[DISCONNECT]").contains("[DISCONNECT]"));
    // Waits 200 ms so that written bytes can cross the pseudo-terminal before the comparison.
    QCOMPARE(s.unit.readAvailable(200), unitBytes);
    // A reset is pending exactly when the arrival starts with [RESET]; every other row must leave
    // none pending.
    QCOMPARE(s.f.server.poller().resetPending(), arrival.startsWith("[RESET]"));
}

void TestClientCommands::displayShowsLineAndRestOfArrival()
{
    Session s;
    QVERIFY(s.start());
    // The literal is split because a hex escape would otherwise swallow the following hex letter
    // c.
    s.client.send("[SWITCH1]On\r\n[MOTOR1]left K\xFC"
                  "che\r\n");
    // Display 1 ends up with the last line, line end included, and its umlaut written as two
    // letters. The log keeps each line with the original byte.
    QTRY_COMPARE(s.f.view.displays[1], QString("[MOTOR1]left Kueche\r\n"));
    const QByteArray log = s.f.log();
    QVERIFY(log.contains("Client         [SWITCH1]On"));
    QVERIFY(log.contains("Client         [MOTOR1]left K\xFC"
                         "che"));
}

void TestClientCommands::errorLineEndsArrival()
{
    Session s;
    QVERIFY(s.start());
    s.unit.readAvailable();
    // [ERROR] ends the handling of the arrival. Display 2 shows just the tag and the line is
    // logged, but the [SWITCH1] line after it is neither logged nor sent to the unit.
    s.client.send("[ERROR]something broke\r\n[SWITCH1]on\r\n");
    QTRY_COMPARE(s.f.view.displays[2], QString("[ERROR]"));
    QVERIFY(s.f.log().contains("Client         [ERROR]something broke"));
    QVERIFY(!s.f.log().contains("[SWITCH1]on"));
    QCOMPARE(s.unit.readAvailable(200), QByteArray());
}

void TestClientCommands::unknownTagTellsOperatorAndClient()
{
    Session s;
    QVERIFY(s.start());
    // A line with an unknown tag and a line with no tag each draw "Unknown Command." and an
    // operator note, and handling still goes on to the switch line. A note holds the prefix, CRLF
    // and the line without its line end.
    s.client.send("[DANCE]now\r\nno tag at all\r\n[SWITCH1]on\r\n");
    QCOMPARE(s.client.readLines(2), (QStringList{"Unknown Command.", "Unknown Command."}));
    QCOMPARE(s.f.view.operatorNotes.size(), 2);
    QCOMPARE(s.f.view.operatorNotes[0], QString("Unknown message: \r\n[DANCE]now"));
    QTRY_VERIFY(s.f.log().contains("Client         [SWITCH1]on"));
    QVERIFY(s.f.log().contains("Client         [DANCE]now"));
    QVERIFY(s.f.log().contains("Client         no tag at all"));
    QCOMPARE(s.f.view.displays[1], QString("[SWITCH1]on\r\n"));
}

void TestClientCommands::loginLineAfterLoginKeepsPasswordSecret()
{
    Session s;
    QVERIFY(s.start());
    // A second [AUTHORIZE] after login is an unknown command. The password it carries must not
    // appear in the log, the notes or either display.
    s.client.send("[AUTHORIZE]Bert,TopSecret\r\n");
    QCOMPARE(s.client.readLines(1), QStringList{"Unknown Command."});
    QVERIFY(!s.f.log().contains("TopSecret"));
    QVERIFY(!s.f.view.operatorNotes.join(' ').contains("TopSecret"));
    QVERIFY(!s.f.view.displays[1].contains("TopSecret"));
    QVERIFY(!s.f.view.displays[2].contains("TopSecret"));
}

void TestClientCommands::disconnectIsAnsweredAndNotShown()
{
    Session s;
    QVERIFY(s.start());
    const QString before = s.f.view.displays[1];
    // [DISCONNECT] is echoed and logged, yet it leaves display 1 unchanged and the connection
    // open.
    s.client.send("[DISCONNECT]\r\n");
    QCOMPARE(s.client.readLines(1), QStringList{"[DISCONNECT]"});
    QCOMPARE(s.f.view.displays[1], before);
    QVERIFY(s.f.log().contains("Client         [DISCONNECT]"));
    QCOMPARE(s.client.socket.state(), QAbstractSocket::ConnectedState);
}

void TestClientCommands::closedPortDropsCharacters()
{
    Session s;
    QVERIFY(s.start());
    // With the serial port closed, the line is still logged and displayed, but no byte reaches the
    // unit.
    s.f.server.serial().close();
    s.unit.readAvailable();
    s.client.send("[SWITCH1]on\r\n");
    QTRY_VERIFY(s.f.log().contains("Client         [SWITCH1]on"));
    QCOMPARE(s.f.view.displays[1], QString("[SWITCH1]on\r\n"));
    QCOMPARE(s.unit.readAvailable(200), QByteArray());
}

void TestClientCommands::manyLinesInOneArrival()
{
    Session s;
    QVERIFY(s.start());
    s.unit.readAvailable();
    QByteArray arrival;
    for (int i = 0; i < 10000; ++i)
        arrival += i % 2 ? "[SWITCH1]off\r\n" : "[SWITCH1]on\r\n";
    s.client.send(arrival + "[DISCONNECT]\r\n");
    QVERIFY(s.client.readUntil("[DISCONNECT]", 60000).contains("[DISCONNECT]"));
    // The stream may reach the server in several arrivals; a line cut at an arrival's end is dropped.
    const QByteArray received = s.unit.readAvailable(500);
    // Over 9000 bytes shows that only lines cut at arrival boundaries went missing. A count of at
    // most 10000, made only of '0' and '1', shows that no line was doubled or misread.
    QVERIFY(received.size() > 9000);
    QVERIFY(received.size() <= 10000);
    QCOMPARE(received.count('0') + received.count('1'), received.size());
}

ROOM_TEST_MAIN(TestClientCommands)
#include "tst_clientcommands.moc"
