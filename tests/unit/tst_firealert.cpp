/*
 * Drives the fire-alert path end to end. A Room hosts a server with TCP and web clients, connects
 * the unit link to a pseudo-terminal unit, and then raises the temperature the unit reports until
 * the link locks out. The tests check what the view, log and poll timer show, and what each
 * transport is sent after login while the alert stands. They also check how acknowledging the
 * alert, by call or by SIGUSR1, sends the link back through a new connection attempt. Each test
 * builds its own Room, so no state carries between them.
 */
#include "BrowserSocket.h"
#include "PseudoTerminal.h"
#include "ServerFixture.h"
#include "TestMain.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <atomic>
#include <csignal>

namespace {

// Tags of the six lines a client gets right after the login reply; only the part up to the closing
// bracket is compared, so the label text that follows may be anything.
const QStringList Labels = {"[LABEL_PORT1]", "[LABEL_PORT2]", "[LABEL_PORT3]",
                            "[LABEL_PORT4]", "[LABEL_PORT5]", "[LABEL_PORT6]"};

// A hosting server with the web client on, a logged-out room, and a unit that reports what the test sets.
struct Room
{
    PseudoTerminal unit;
    // What the unit answers to '>'; the responder reads it and the test writes it, so it is
    // atomic.
    std::atomic<char> temperature{21};
    // Declared after unit, so the device path already exists when the config text is built in the
    // constructor's initializer.
    ServerFixture f;

    // The web port is read back later through localPort() rather than taken from this config text.
    Room()
        : f("[Web]\r\nEnabled=True\r\nPort=0\r\n[Config]\r\nCOM=1\r\nDevice1=" + unit.devicePath().toUtf8() + "\r\n",
            ServerFixture::quickTiming())
    {
        // Registered before startHosting so the expected warning is consumed instead of failing
        // the test; QTest also fails a test whose ignored message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web client is served over plain HTTP"));
        // The unit accepts the greeting 'a' with 'B', reports port byte 1 for '=' (PORT1 on, as
        // the acknowledgement test reads back), and the current temperature for '>'; any other
        // byte gets no answer.
        unit.setResponder([this](char byte) -> QByteArray {
            if (byte == 'a')
                return "B";
            if (byte == '=')
                return "\x01";
            if (byte == '>')
                return QByteArray(1, temperature.load());
            return {};
        });
        f.addUser(1, "Anna", "Secret", "anna@example.org");
        f.startHosting();
    }
    UnitLink& link() { return f.server.unitLink(); }
    // Connects the link and waits up to 3 s, then reports 'T' (byte 84, which fireStopsPolling
    // shows is read as Fire) and waits up to 3 s more for the lock-out; false if either wait times
    // out.
    bool fireAlertRaised()
    {
        link().toggleUnitLink();
        if (!QTest::qWaitFor([this] { return link().unitConnected(); }, 3000))
            return false;
        temperature = 'T';
        return QTest::qWaitFor([this] { return link().fireLockOut(); }, 3000);
    }
    // The first lines a client gets after its login line, by either transport.
    QStringList loginLines(const QByteArray& transport)
    {
        const QString login = QStringLiteral("[AUTHORIZE]Anna,Secret");
        // Any transport other than "tcp" goes through the browser socket.
        if (transport == "tcp") {
            TestClient client;
            if (!client.connectTo(f.port()))
                return {};
            client.send(login.toLatin1());
            // Collects only what arrives within 150 ms, so lines sent later are not seen.
            const QStringList lines = client.linesWithin(150);
            // The client is closed and the close awaited before returning, so the server can free
            // its slot for the next login.
            client.close();
            client.waitForClose();
            return lines;
        }
        BrowserSocket browser;
        if (!browser.open(f.server.webTransport()->localPort()))
            return {};
        browser.send(login);
        const QStringList lines = browser.messagesWithin(150);
        browser.socket.close();
        browser.waitForClose();
        return lines;
    }
    // Waits up to 3 s for the server's client slot to listen again.
    bool slotFree()
    {
        return QTest::qWaitFor([this] { return f.server.clientSlot().state() == ClientTransport::State::Listening; },
                               3000);
    }
};

} // namespace

// A fire alert stands until the operator acknowledges it: every client that logs in meanwhile is told.
class TestFireAlert : public QObject
{
    Q_OBJECT

private slots:
    void toldAtEveryLaterLogin_data();
    void toldAtEveryLaterLogin();
    void acknowledgementRestartsPollingThroughAConnectionAttempt();
    void fireStillReportedRaisesTheAlertAgain();
    void sigusr1Acknowledges();
    void acknowledgementWithoutAlertDoesNothing();
};

void TestFireAlert::toldAtEveryLaterLogin_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("TCP, then browser") << QByteArray("tcp") << QByteArray("web");
    QTest::newRow("browser, then TCP") << QByteArray("web") << QByteArray("tcp");
}

// Raises the alert first, then logs in once per transport in the order the data row gives;
// slotFree between logins lets the second client connect.
void TestFireAlert::toldAtEveryLaterLogin()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    Room room;
    QVERIFY(room.fireAlertRaised());
    QVERIFY(!room.link().pollTimer().isActive());
    QVERIFY(room.f.view.fireAlert.has_value());
    // The alert time is the fixture clock's reading at the lock-out.
    QCOMPARE(room.f.view.fireAlert->time(), QTime(14, 5, 30));
    QVERIFY(!room.f.view.connectUnitButtonEnabled);

    for (const QByteArray& transport : {first, second}) {
        const QStringList lines = room.loginLines(transport);
        QCOMPARE(lines.value(0), QString("[AUTHORIZE]"));
        QStringList tags;
        for (const QString& line : lines.mid(1, 6))
            tags.append(line.left(line.indexOf(u']') + 1));
        QCOMPARE(tags, Labels);
        QCOMPARE(lines.mid(7), QStringList{"[TEMP]Fire"}); // and nothing else: the polling stays stopped
        QVERIFY(room.slotFree());
    }
}

void TestFireAlert::acknowledgementRestartsPollingThroughAConnectionAttempt()
{
    Room room;
    QSignalSpy acknowledged(&room.link(), &UnitLink::fireAlertAcknowledged);
    QVERIFY(room.fireAlertRaised());
    // Back to 21 so the reconnect does not raise the alert again, and the unit's received bytes
    // are drained so the later check sees only the new greeting.
    room.temperature = 21;
    room.unit.readAvailable();

    room.link().acknowledgeFireAlert();
    // Counted right after the call with no event loop in between, so the signal is emitted within
    // acknowledgeFireAlert.
    QCOMPARE(acknowledged.size(), 1);
    QVERIFY(room.f.log().contains("Unit           Fire alert acknowledged"));
    QVERIFY(!room.f.view.fireAlert.has_value());
    // Through a connection attempt: the unit is greeted before anything is polled.
    QCOMPARE(room.f.view.displays[1], QString("Trying to connect to Unit ..."));
    QVERIFY(!room.link().pollTimer().isActive());
    QTRY_VERIFY(room.link().unitConnected());
    QVERIFY(room.unit.readAvailable().startsWith("<a"));
    QCOMPARE(room.f.view.displays[1], QString("Connection success!!!"));
    QVERIFY(room.link().pollTimer().isActive());
    QVERIFY(room.f.view.connectUnitButtonEnabled);
    QVERIFY(!room.link().fireLockOut());

    // From then on the fire is no longer told at login; the status flows again.
    TestClient client;
    QVERIFY(client.connectTo(room.f.port()));
    client.send("[AUTHORIZE]Anna,Secret");
    // readUntil stops at [PORT1]on, the line port byte 1 produces once polling runs again.
    const QStringList lines = client.readUntil("[PORT1]on");
    QVERIFY(lines.contains("[PORT1]on"));
    QVERIFY(!lines.contains("[TEMP]Fire"));
}

void TestFireAlert::fireStillReportedRaisesTheAlertAgain()
{
    Room room;
    QSignalSpy raised(&room.link(), &UnitLink::fireAlertRaised);
    QVERIFY(room.fireAlertRaised());
    QCOMPARE(raised.size(), 1);
    // Moves the fixture clock a minute on, so the second alert's time, 14:06:30, differs from the
    // first's 14:05:30 and proves a new raise.
    room.f.clock.advanceSeconds(60);
    // The temperature is still 'T', so the reconnect polls a fire again.
    room.link().acknowledgeFireAlert();
    QTRY_VERIFY(room.link().fireLockOut());
    QCOMPARE(raised.size(), 2);
    QCOMPARE(raised.at(1).at(0).toDateTime().time(), QTime(14, 6, 30));
    QCOMPARE(room.f.view.fireAlert->time(), QTime(14, 6, 30));
    // Two spaces after "alert" match raise entries but not "Fire alert acknowledged".
    QCOMPARE(room.f.log().count("Unit           Fire alert  "), 2);
    QCOMPARE(room.loginLines("web").mid(7), QStringList{"[TEMP]Fire"});
}

void TestFireAlert::sigusr1Acknowledges()
{
    Room room;
    QVERIFY(room.fireAlertRaised());
    room.temperature = 21;
    // raise returns 0 when the signal was sent; the acknowledgement lands later, hence the QTRY
    // checks.
    QCOMPARE(::raise(SIGUSR1), 0);
    QTRY_VERIFY(!room.link().fireLockOut());
    QVERIFY(room.f.log().contains("Unit           Fire alert acknowledged"));
    QTRY_VERIFY(room.link().pollTimer().isActive());
}

void TestFireAlert::acknowledgementWithoutAlertDoesNothing()
{
    Room room;
    room.link().toggleUnitLink();
    QTRY_VERIFY(room.link().unitConnected());
    // With no alert standing, the call leaves the display and log as the connection left them.
    room.link().acknowledgeFireAlert();
    QCOMPARE(room.f.view.displays[1], QString("Connection success!!!"));
    QVERIFY(!room.f.log().contains("Fire alert acknowledged"));
}

ROOM_TEST_MAIN(TestFireAlert)
#include "tst_firealert.moc"
